// What the page shows through its styles alone, read in the real window: a state shown
// only by colour, a word's letter case, the room between rows.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import {
  By,
  click,
  eventually,
  expandConnector,
  find,
  openVariablesDialog,
  titled,
  withText,
  writeProject,
} from "./config_flows.mjs";
import { buttonWithText, byLabel } from "./ui_steps.mjs";

let app;
before(async () => {
  app = await launch({ prepare: (dirs) => writeProject(dirs, { source: { kind: "sim" } }) });
});
after(() => app?.stop());

async function read(body, ...args) {
  const result = await app.run(body, ...args);
  if (!result.ok) throw new Error(`page script failed: ${JSON.stringify(result.error)}`);
  return result.value;
}

const colourOf = (label) =>
  read(`return getComputedStyle(document.querySelector(args[0])).color;`, `[aria-label="${label}"]`);
/** A theme colour as the window computes it, e.g. "ink-bright". */
const themeColour = (name) =>
  read(
    `const probe = document.body.appendChild(document.createElement("span"));
     probe.style.color = args[0];
     const colour = getComputedStyle(probe).color;
     probe.remove();
     return colour;`,
    `var(--${name})`,
  );

describe("looks", () => {
  it("the sidebar button is bright while the sidebar shows and faint while it is hidden", async () => {
    await find(app, byLabel("Hide sidebar"));
    assert.equal(await colourOf("Hide sidebar"), await themeColour("ink-bright"));
    await click(app, byLabel("Hide sidebar"));
    await find(app, byLabel("Show sidebar"));
    assert.equal(await colourOf("Show sidebar"), await themeColour("ink-faint"));
    await click(app, byLabel("Show sidebar"));
    await find(app, byLabel("Hide sidebar"));
  });

  it('the standard measures\' badge reads "standard" as written', async () => {
    await click(app, byLabel("Settings"));
    await click(app, buttonWithText("Measures"));
    const badge = await find(app, withText("standard", "span"));
    assert.equal(await badge.getText(), "standard");
    await click(app, By.css("[role=dialog][aria-label=Settings] [aria-label=Close]"));
  });

  it("the live messages view sits 8 px under the connector's rows", async () => {
    await openVariablesDialog(app);
    await expandConnector(app);
    await click(app, By.css("button[aria-label='Live messages']"));
    await find(app, titled("Clear the message log"));
    const gap = await eventually("the live messages view laid out", () =>
      read(`const view = document.querySelector("section[aria-label='Live messages']");
        return view && view.getBoundingClientRect().top - view.previousElementSibling.getBoundingClientRect().bottom;`),
    );
    assert.equal(gap, 8);
  });
});
