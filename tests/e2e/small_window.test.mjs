// The window at its smallest, 1100 x 640 with the sidebar shown, as a new user meets it:
// the toolbar keeps each item on one line (the error text gives way first), a dropdown
// list is as wide as its longest option, and the variables dialog of a TCP trace with
// four source variables keeps every list and control in view. Screenshots of each, and
// of the title bar with the sidebar shown and hidden, are kept in build/artifacts/.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import {
  By,
  Key,
  choose,
  click,
  eventually,
  expandConnector,
  find,
  openVariablesDialog,
  titled,
} from "./config_flows.mjs";
import { startTcpDevice } from "./tcp_device.mjs";
import { byLabel, clickChart, inViewScript, keepScreenshot, painted } from "./ui_steps.mjs";

const signals = ["speed", "temp", "flow", "level"];
const colors = ["#38bdf8", "#f59e0b", "#34d399", "#f472b6"];
// Every value stands above its warning threshold, so the alarm badge shows.
const telegram = (n) => JSON.stringify(Object.fromEntries(signals.map((id, i) => [id, 50 + i + (n % 7)])));

let device;
let app;
let projectFile;

function writeTcpProject(dirs, port) {
  const projectId = randomUUID();
  const now = Date.now();
  const variables = signals.map((id, i) => ({ id, name: id, color: colors[i], jsonPath: id }));
  const graphVariables = signals.map((id, i) => ({
    id: randomUUID(),
    name: id,
    alias: id,
    area: "overview",
    unit: null,
    measureId: null,
    color: colors[i],
    visible: true,
    warnThreshold: 10,
  }));
  const tcp = { host: "127.0.0.1", port, rateMs: 100, windowSecs: 60, timeoutMs: 2000, variables };
  const trace = { id: randomUUID(), name: "Line 1", source: { kind: "tcp", tcp }, variables: graphVariables };
  mkdirSync(dirs.dataDir, { recursive: true });
  projectFile = path.join(dirs.dataDir, `${projectId}.json`);
  writeFileSync(
    projectFile,
    JSON.stringify({ id: projectId, name: "Plant", traces: [trace], createdAt: now, updatedAt: now }, null, 2),
  );
}

before(async () => {
  device = await startTcpDevice({ lines: (n) => [telegram(n)] });
  app = await launch({ prepare: (dirs) => writeTcpProject(dirs, device.port) });
});
after(async () => {
  await app?.stop();
  await device?.close();
});

const inPage = async (body, ...args) => {
  const result = await app.run(body, ...args);
  if (!result.ok) throw new Error(`page script failed: ${result.error}`);
  return result.value;
};

/**
 * The items of the toolbar (the bar and the group at its right end): for each, its text and
 * whether its content box is taller than one line of its text.
 */
const toolbarItems = () =>
  inPage(`
    const bar = document.querySelector("[aria-label='Import graph data']").parentElement;
    const items = [...bar.children].flatMap((item) => (item.tagName === "DIV" ? [...item.children] : [item]));
    const barRect = bar.getBoundingClientRect();
    return {
      items: items.map((item) => {
        const style = getComputedStyle(item);
        const content = item.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
        return { text: item.textContent.replace(/\\s+/g, " ").trim(), wrapped: content > parseFloat(style.lineHeight) * 1.5,
                 cut: item.scrollWidth > item.clientWidth, inside: item.getBoundingClientRect().right <= barRect.right };
      }),
    };`);

function assertOneLineEach(items) {
  for (const item of items) assert.equal(item.wrapped, false, `"${item.text}" takes more than one line`);
  for (const item of items) assert.equal(item.inside, true, `"${item.text}" lies past the toolbar's right end`);
}

describe("the window at 1100 x 640 with the sidebar shown", () => {
  it("keeps screenshots of the title bar with the sidebar shown and hidden", async () => {
    const { width, height } = await app.driver.manage().window().getRect();
    assert.deepEqual([width, height], [1100, 640]);
    const titleBar = By.xpath("//button[@aria-label='Hide sidebar' or @aria-label='Show sidebar']/parent::div");
    await find(app, byLabel("Hide sidebar"));
    await shot("title-bar-sidebar-shown", titleBar);
    await click(app, byLabel("Hide sidebar"));
    await find(app, byLabel("Show sidebar"));
    // Off the button, so the shot shows the button's faint state rather than its hover.
    await app.driver.actions().move({ x: 600, y: 300 }).perform();
    await shot("title-bar-sidebar-hidden", titleBar);
    await click(app, byLabel("Show sidebar"));
    await find(app, byLabel("Hide sidebar"));
  });

  it("keeps each toolbar item on one line while live with cursors A and B, Δt and the alarm badge", async () => {
    await click(app, byLabel("Start"));
    await find(app, byLabel("Stop"));
    await find(app, By.css("[data-testid=alarm-badge]"));
    await click(app, byLabel("Measure"));
    await clickChart(app, -120);
    await clickChart(app, 120);
    await click(app, byLabel("Measure"));
    const { items } = await eventually("cursors A and B with Δt beside the live badge", async () => {
      const now = await toolbarItems();
      const texts = now.items.map((item) => item.text);
      const shows = (pattern) => texts.some((text) => pattern.test(text));
      return (
        shows(/^A \d\d:\d\d:\d\d\.\d{3}$/) &&
        shows(/^B \d\d:\d\d:\d\d\.\d{3}$/) &&
        shows(/^Δt -?[\d.]+ m?s$/) &&
        shows(/^LIVE · 100 ms$/) &&
        shows(/^4$/) &&
        now
      );
    });
    assertOneLineEach(items);
    // Without an error text to give way, only the cursor clocks may be cut short.
    for (const item of items.filter((each) => each.cut)) assert.match(item.text, /^[AB] /);
    await shot("small-window-toolbar-live");
  });

  it("cuts only the error text, with its ellipsis, when the row runs short", async () => {
    await click(app, byLabel("Stop"));
    await find(app, byLabel("Start"));
    // The core refuses a stream of a project it cannot read, and the toolbar shows its error text.
    const saved = readFileSync(projectFile);
    rmSync(projectFile);
    try {
      await click(app, byLabel("Start"));
      const { items } = await eventually("the error text", async () => {
        const now = await toolbarItems();
        return now.items.some((item) => item.text.startsWith("project ")) && now;
      });
      assertOneLineEach(items);
      const cut = items.filter((item) => item.cut).map((item) => item.text);
      assert.equal(cut.length, 1, `cut: ${JSON.stringify(cut)}`);
      assert.match(cut[0], /^project .* not found or unreadable/);
      for (const pattern of [/^A /, /^B /, /^Δt /])
        assert.ok(
          items.some((item) => pattern.test(item.text)),
          `${pattern} missing`,
        );
      await shot("small-window-toolbar-error");
    } finally {
      writeFileSync(projectFile, saved);
    }
  });

  it("keeps every list of the variables dialog at three rows or more, and no control cut off", async () => {
    await openVariablesDialog(app);
    await expandConnector(app);
    await find(app, By.css("[role=dialog] input[aria-label='JSON path']"));
    const layout = await dialogLayout();
    assert.ok(layout.box.scrollHeight <= layout.box.clientHeight, "the dialog box itself clips its content");
    for (const control of layout.fixed) assert.ok(control.inside, `"${control.name}" is cut off by the dialog's edge`);
    assert.ok(layout.sourceRowsInView >= 3, `${layout.sourceRowsInView} source rows in view`);
    assert.ok(layout.sourceAddInView, "the source table's Add variable is cut off");
    await shot("small-window-variables-dialog");
    // The graph-variable list scrolls with the dialog's body: scrolled to its header, three entries show at once.
    await inPage(
      `document.querySelector("[role=dialog][aria-label=Variables] [data-variable-id]").parentElement.scrollIntoView({ block: "start" });`,
    );
    const scrolled = await dialogLayout();
    assert.ok(scrolled.entriesInView >= 3, `${scrolled.entriesInView} graph variables in view`);
    await shot("small-window-variables-dialog-scrolled");
  });

  it("draws a dropdown list as wide as its longest option", async () => {
    const type = titled("Communication source of this trace");
    await choose(app, type, "OPC UA");
    await click(app, By.xpath("//div[@role='dialog']//button[normalize-space(.)='Poll (Read)']"));
    await assertOptionsFit(["Poll (Read)", "Subscribe"]);
    await shot("small-window-dropdown-read-mode");
    await closeList();
    await click(app, type);
    await assertOptionsFit(["Simulation", "TCP / JSON", "Siemens S7", "OPC UA"]);
    await closeList();
    await choose(app, type, "TCP / JSON");
    await find(app, By.css("[role=dialog] input[aria-label='JSON path']"));
  });
});

async function shot(name, locator) {
  await painted(app);
  await keepScreenshot(app, `${name}.png`, locator && (await find(app, locator)));
}

/** Each listed option's label shows in full inside its row. */
async function assertOptionsFit(labels) {
  const options = await eventually("the open list", async () => {
    const now = await inPage(`
      return [...document.querySelectorAll("[role=listbox] [role=option]")].map((option) => {
        const label = option.querySelector("span");
        return { text: option.textContent, fits: label.scrollWidth <= label.clientWidth && label.getBoundingClientRect().right <= option.getBoundingClientRect().right };
      });`);
    return now.length === labels.length && now;
  });
  assert.deepEqual(
    options.map((option) => option.text),
    labels,
  );
  for (const option of options) assert.ok(option.fits, `"${option.text}" is cut in its row`);
}

async function closeList() {
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await eventually(
    "the list closed",
    async () => (await app.driver.findElements(By.css("[role=listbox]"))).length === 0,
  );
}

/** What of the variables dialog lies inside the areas that show it (the box and the scrollers it sits in). */
function dialogLayout() {
  return inPage(`
    const dialog = document.querySelector("[role=dialog][aria-label=Variables]");
    ${inViewScript}
    const buttonNamed = (name) => [...dialog.querySelectorAll("button")].filter((button) => button.textContent.trim() === name);
    const [sourceAdd, dialogAdd] = buttonNamed("Add variable");
    return {
      box: { scrollHeight: dialog.scrollHeight, clientHeight: dialog.clientHeight },
      fixed: [
        { name: "Close", inside: inView(dialog.querySelector("[aria-label=Close]")) },
        { name: "Add variable (graph variables)", inside: inView(dialogAdd) },
        { name: "Drag to resize", inside: inView(dialog.querySelector("[title='Drag to resize']")) },
      ],
      sourceRowsInView: [...dialog.querySelectorAll("input[aria-label=Id]")].filter(inView).length,
      sourceAddInView: inView(sourceAdd),
      entriesInView: [...dialog.querySelectorAll("[data-variable-id]")].filter(inView).length,
    };`);
}
