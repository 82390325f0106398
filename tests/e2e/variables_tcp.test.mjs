// A TCP/JSON trace configured from its device's telegrams: the preview lists the lines,
// the tree shows the newest telegram, "+ add" makes a source variable, Sync makes the
// graph variable, and the started trace charts the device's values. A double click on a
// row's remove button removes that row only.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import {
  By,
  chartPoints,
  click,
  dialogTitled,
  eventually,
  expandConnector,
  field,
  find,
  openVariablesDialog,
  readProject,
  screenshot,
  textOf,
  titled,
  retype,
  withText,
  writeProject,
} from "./config_flows.mjs";
import { startTcpDevice } from "./tcp_device.mjs";

// Telegrams with a nested object and a list; the first tick also sends a line that is no JSON.
const telegram = (n) =>
  JSON.stringify({ motor: { speed: 10 + (n % 5), on: n % 2 === 0, name: "M1" }, axis: [{ pos: 3 }], note: "<b>x</b>" });
let device;
let burst;
let app;
let ids;

before(async () => {
  device = await startTcpDevice({ lines: (n) => (n === 0 ? ["not json {", telegram(n)] : [telegram(n)]) });
  // 400 lines in one go, then the device hangs up.
  burst = await startTcpDevice({
    lines: (n) => (n === 0 ? Array.from({ length: 400 }, (_, i) => JSON.stringify({ i: i + 1 })) : null),
  });
  const tcp = { host: "127.0.0.1", port: device.port, rateMs: 100, windowSecs: 60, timeoutMs: 2000, variables: [] };
  app = await launch({ prepare: (dirs) => (ids = writeProject(dirs, { source: { kind: "tcp", tcp } })) });
});
after(async () => {
  await app?.stop();
  await device?.close();
  await burst?.close();
});

const trace = () => readProject(app, ids.projectId).traces[0];
const previewButton = titled(
  "Connect to the device and show the raw telegrams, to learn the dot paths for the variables",
);
const previewLines = By.css("[data-testid=preview-lines] > div");

describe("a TCP/JSON trace from its device's telegrams", () => {
  it("previews the lines and the newest telegram's tree; + add makes the source variable", async () => {
    await openVariablesDialog(app);
    await expandConnector(app);
    await click(app, previewButton);
    await find(app, withText("Preview TCP messages", "h2"));
    await eventually("three lines", async () => (await app.driver.findElements(previewLines)).length >= 3);
    const status = await textOf(app, By.css("[data-testid=preview-status]"));
    assert.match(
      status,
      new RegExp(`listening on 127\\.0\\.0\\.1:${device.port} — stops after 20 s or when the device disconnects`),
    );
    const invalid = await find(
      app,
      By.css("[data-testid=preview-lines] > [title='Not valid JSON (skipped by the connector)']"),
    );
    assert.match(await invalid.getAttribute("textContent"), /not json \{$/);

    const tree = By.css("[data-testid=preview-tree]");
    const treeText = await textOf(app, tree);
    for (const part of ["motor: {3}", "axis: [1]", "0: {1}", "name: M1", "note: <b>x</b>"])
      assert.ok(treeText.includes(part), `${part} in ${treeText}`);
    assert.equal(
      (await app.driver.findElements(By.css("[data-testid=preview-tree] b"))).length,
      0,
      "telegram text is no markup",
    );
    await find(app, titled('Add a variable with JSON path "axis.0.pos"'));
    assert.equal((await app.driver.findElements(titled('Add a variable with JSON path "motor.name"'))).length, 0);

    await click(app, titled('Add a variable with JSON path "motor.speed"'));
    await find(app, withText("1 variable added: motor.speed", "span"));
    await eventually("the added mark", async () => (await textOf(app, tree)).includes("added"));
    await screenshot(app, "tcp-preview");
    const [variable] = await eventually(
      "the source variable on disk",
      () => trace().source.tcp.variables.length === 1 && trace().source.tcp.variables,
    );
    assert.deepEqual(
      { ...variable, measureId: variable.measureId ?? null },
      { id: "motor-speed", name: "speed", measureId: null, color: "#38bdf8", jsonPath: "motor.speed" },
    );
  });

  it("ends the capture in the core when the dialog closes", async () => {
    // A run ends by itself after 20 s; a slow machine may get there first, so start another.
    if (device.connections() === 0) await click(app, titled("Connect and start capturing telegrams"));
    await eventually("the device connected", () => device.connections() === 1);
    await click(app, withText("Done", "button"));
    await eventually("the device's connection closed", () => device.connections() === 0);
  });

  it("Sync adds the graph variable, and Start charts the device's values", async () => {
    const idCell = await find(app, By.css("[role=dialog] input[aria-label=Id]"));
    assert.equal(await idCell.getAttribute("value"), "motor-speed");
    await click(app, dialogTitled("Create a graph variable for every source variable that has none yet"));
    const [graph] = await eventually(
      "the graph variable on disk",
      () => trace().variables.length === 1 && trace().variables,
    );
    assert.equal(graph.name, "speed");
    assert.equal(graph.alias, "motor-speed");
    assert.equal(graph.visible, true);
    await find(app, withText("1 source variable — synced ones map alias = id below", "span"));
    await screenshot(app, "variables-dialog-tcp");
    await click(app, dialogTitled("Close"));

    await click(app, titled("Start"));
    await eventually("the device's speed charted", async () => (await chartPoints(app)).speed > 0);
    await click(app, titled("Stop"));
  });

  it("keeps the newest 300 of 400 lines and counts them once the device hangs up", async () => {
    await openVariablesDialog(app);
    await expandConnector(app);
    await retype(await find(app, field("Port")), String(burst.port), { enter: true });
    await eventually("the new port on disk", () => trace().source.tcp.port === burst.port);
    await click(app, previewButton);
    await find(app, withText("300 lines captured", "span"), 20000);
    const lines = await app.driver.findElements(previewLines);
    assert.equal(lines.length, 300);
    assert.match(await lines[0].getAttribute("textContent"), /\{"i":101\}$/);
    assert.match(await lines[299].getAttribute("textContent"), /\{"i":400\}$/);
    await click(app, withText("Done", "button"));
  });

  it("removes only the row whose Remove variable was double-clicked", async () => {
    const inTable = (css) => By.css(`[role=dialog][aria-label=Variables] section ${css}`);
    const ids = async () =>
      Promise.all(
        (await app.driver.findElements(inTable("input[aria-label=Id]"))).map((cell) => cell.getAttribute("value")),
      );
    // motor-speed, then var2 and var3.
    for (const count of [2, 3]) {
      await click(app, By.xpath("//section//button[normalize-space(.)='Add variable']"));
      await eventually(`${count} rows`, async () => (await ids()).length === count);
    }
    await app.driver
      .actions()
      .move({ origin: await find(app, inTable("[title='Remove variable']")) })
      .doubleClick()
      .perform();
    await eventually("two rows left", async () => (await ids()).length === 2);
    // Once a later edit is on disk, the saves of both clicks have answered.
    const [firstName] = await app.driver.findElements(inTable("input[aria-label=Name]"));
    await retype(firstName, "second", { enter: true });
    await eventually("the new name on disk", () => trace().source.tcp.variables.some((row) => row.name === "second"));
    assert.deepEqual(
      trace().source.tcp.variables.map(({ id, name }) => ({ id, name })),
      [
        { id: "var2", name: "second" },
        { id: "var3", name: "Variable 3" },
      ],
    );
    assert.deepEqual(await ids(), ["var2", "var3"]);
  });
});
