// The variables dialog on a simulator trace, driven as a user drives it: what is typed
// lands in the project file exactly as the fields read it, and Start draws the lines.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import {
  By,
  chartPoints,
  choose,
  dialogTitled,
  click,
  eventually,
  expandConnector,
  field,
  find,
  logTexts,
  openVariablesDialog,
  placeholder,
  readProject,
  screenshot,
  titled,
  retype,
  withText,
  writeProject,
} from "./config_flows.mjs";

let app;
let ids;
before(async () => {
  app = await launch({ prepare: (dirs) => (ids = writeProject(dirs, { source: { kind: "sim" } })) });
});
after(() => app?.stop());

const trace = () => readProject(app, ids.projectId).traces[0];
const all = (locator) => app.driver.findElements(locator);

describe("configuring a simulator trace", () => {
  it("saves what was typed, as the fields read it", async () => {
    await openVariablesDialog(app);
    await find(app, withText("No variables — add one below.", "p"));
    const addVariable = By.xpath("//div[@role='dialog']//button[normalize-space(.)='Add variable']");
    await click(app, addVariable);
    await click(app, addVariable);
    await eventually("two entries", async () => (await all(dialogTitled("Display name"))).length === 2);

    const [firstName] = await all(dialogTitled("Display name"));
    await retype(firstName, "Reactor");
    const [firstAlias, secondAlias] = await all(placeholder("source variable id"));
    await retype(firstAlias, "reactor_temp");
    await retype(secondAlias, "pressure");
    const [firstMeasure] = await all(dialogTitled("Measure (app-level)"));
    await choose(app, firstMeasure, "Temperature");
    await eventually("the unit list to open up", async () =>
      (await all(dialogTitled("Unit (from the assigned measure)")))[0].isEnabled(),
    );
    const [firstUnit] = await all(dialogTitled("Unit (from the assigned measure)"));
    await choose(app, firstUnit, "°C");
    const warn = dialogTitled("Warning threshold — flagged amber while the live value is at or above it (empty = off)");
    const crit = dialogTitled("Critical threshold — flagged red while the live value is at or above it (empty = off)");
    await retype((await all(warn))[0], "80");
    await retype((await all(crit))[0], "abc");
    const toPerRow = dialogTitled("Shown in the overview graph — click to move to the per-row graph");
    await (await all(toPerRow))[1].click();
    await eventually("the second variable on its own row", async () => (await all(toPerRow)).length === 1);

    await expandConnector(app);
    await retype(await find(app, field("Rate")), "12.5", { enter: true });
    await retype(await find(app, field("Window")), "30", { enter: true });
    await retype(await find(app, By.id("grid-lines")), "25");

    const saved = await eventually("the typed values on disk", () => {
      const current = trace();
      const [first, second] = current.variables;
      return (
        current.source.sim.rateMs === 13 &&
        current.source.sim.windowSecs === 30 &&
        current.gridLines === 20 &&
        second?.area === "perRow" &&
        first?.alias === "reactor_temp" &&
        first?.unit === "°C" &&
        first?.warnThreshold === 80 &&
        current
      );
    });
    const [first, second] = saved.variables;
    assert.equal(first.name, "Reactor");
    assert.equal(first.measureId, "temperature");
    assert.equal(first.area, "overview");
    assert.equal(first.critThreshold, undefined, "abc in a threshold is saved as none");
    assert.equal(second.alias, "pressure");
    assert.equal(saved.source.kind, "sim");
    await screenshot(app, "variables-dialog-sim");
  });

  it("refuses a rate of 0 and shows the stored rate again", async () => {
    const rate = await find(app, field("Rate"));
    await retype(rate, "0", { enter: true });
    await eventually("the stored rate shown again", async () => (await rate.getAttribute("value")) === "13");
    assert.equal(trace().source.sim.rateMs, 13);
  });

  it("streams from the live messages view: metadata and batch lines, then the chart draws the variables", async () => {
    await click(app, By.css("button[aria-label='Live messages']"));
    await click(app, titled("Start streaming live data"));
    const log = By.css("[data-testid=live-messages-log]");
    const lines = await eventually("metadata and two batches", async () => {
      const rows = await logTexts(app);
      return rows.filter((row) => row.includes(" batch t=")).length >= 2 && rows;
    });
    await find(app, log);
    assert.match(
      lines[0],
      /^\d{2}:\d{2}:\d{2}\.\d{3} metadata — 7 variables \[reactor_temp, flow_rate, pressure, vibration, speed, pump_running, alarm_active\]$/,
    );
    const batch = lines.find((row) => row.includes(" batch t="));
    assert.match(batch, /^\d{2}:\d{2}:\d{2}\.\d{3} batch t=\d+ — Reactor Temp=-?\d+\.\d{3} {2}Flow Rate=-?\d+\.\d{3}/);
    await find(app, titled("Stop streaming live data"));
    await find(app, withText("streaming", "span"));
    await screenshot(app, "live-messages");

    await click(app, dialogTitled("Close"));
    const points = await eventually("both lines drawn", async () => {
      const drawn = await chartPoints(app);
      return drawn["Reactor (°C)"] > 0 && drawn["Variable 2"] > 0 && drawn;
    });
    assert.ok(points);
  });
});
