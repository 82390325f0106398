// A new user's whole journey through the product, in the real window, acting only on what
// the screen shows (native dialogs through the accessibility bus). The steps build on each
// other on one data directory; a screenshot of each is kept in build/journey/.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshHome, launch } from "./harness.mjs";
import { bodyText, button, buttonIfShown, By, click, field, screenshot, typeInto, waitForText, waitUntil } from "./screen.mjs";

const dirs = freshHome();
let app;

async function start() {
  app = await launch({ dirs });
  await waitUntil("the page", async () => (await bodyText(app)).length > 0, 30000);
}

async function stop() {
  await app?.stop();
  app = null;
}

/** The trace row whose name is `name`, in the sidebar's trace list. */
const traceRow = (name) =>
  app.driver.findElement(By.xpath(`//li[.//span[normalize-space()=${JSON.stringify(name)}]]`));

after(async () => {
  await stop();
  dirs.remove();
});

describe("a new user's journey", () => {
  before(start);

  test("1: the empty state creates a project; the tree shows its trace, stopped; the toolbar offers Import, Export and Start", async () => {
    await waitForText(app, "No project selected");
    await waitForText(app, "Create a project to start streaming simulated data.");
    await waitForText(app, "No projects yet");
    assert.equal(await (await button(app, "Create")).isEnabled(), false);
    await screenshot(app, "1a-empty-state");

    await typeInto(app, "Project name", "Line 4", { submit: true });
    await waitUntil("the trace row", () => traceRow("Trace 1"));
    const dot = await (await traceRow("Trace 1")).findElement(By.css("span.rounded-full"));
    assert.match(await dot.getAttribute("class"), /bg-ink-ghost/);
    // Auto-fold folded the project list as the project opened; unfolding it shows the entry.
    assert.equal((await bodyText(app)).includes("1 trace"), false);
    await click(app, "Projects");
    await waitForText(app, "1 trace");
    for (const name of ["Import graph data", "Export graph data", "Start"]) await button(app, name);
    await screenshot(app, "1b-project-created");
  });
});
