// An OPC UA trace configured against the node-opcua server of the tests: the browser
// walks to a variable and fills the node id, reopens where it was left, the trace charts
// in poll and in subscribe mode, and a wrong endpoint shows the core's own error text.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import {
  By,
  browsePath,
  browserRow,
  chartPoints,
  choose,
  click,
  dialogTitled,
  drillInto,
  eventually,
  expandConnector,
  field,
  find,
  logTexts,
  openVariablesDialog,
  readProject,
  screenshot,
  titled,
  retype,
  withText,
  writeProject,
} from "./config_flows.mjs";
import { startOpcUaServer } from "./peers.mjs";
import { dragGripBy } from "./ui_steps.mjs";

let server;
let app;
let ids;

before(async () => {
  server = await startOpcUaServer();
  const opcua = { endpoint: server.endpoint, readMode: "poll", rateMs: 100, windowSecs: 60, variables: [] };
  app = await launch({ prepare: (dirs) => (ids = writeProject(dirs, { source: { kind: "opcUa", opcua } })) });
});
after(async () => {
  await app?.stop();
  await server?.stop();
});

const trace = () => readProject(app, ids.projectId).traces[0];
const browseButton = dialogTitled("Browse the OPC UA server and pick a node id");

// The listing's columns as drawn: Name at least 180 px, Browse name at most 208 px, Node id at
// most 192 px, every class and data type in full, and nothing to scroll sideways.
async function assertListingColumns() {
  const result = await app.run(`
    const table = document.querySelector("[role=dialog][aria-label='Browse OPC UA nodes'] table");
    const widths = [...table.tHead.rows[0].cells].map((cell) => cell.getBoundingClientRect().width);
    const cut = [...table.tBodies[0].rows].flatMap((row) => [...row.cells].slice(3)).filter((cell) => cell.scrollWidth > cell.clientWidth);
    return { widths, cut: cut.map((cell) => cell.textContent), sideways: table.parentElement.scrollWidth > table.parentElement.clientWidth };`);
  const { widths, cut, sideways } = result.value;
  assert.ok(widths[0] >= 180, `Name is ${widths[0]} px wide`);
  assert.ok(widths[1] <= 208, `Browse name is ${widths[1]} px wide`);
  assert.ok(widths[2] <= 192, `Node id is ${widths[2]} px wide`);
  assert.deepEqual(cut, [], "class or data type cut short");
  assert.equal(sideways, false, "the listing scrolls sideways");
}

const closeVariablesDialog = () => click(app, By.css("[role=dialog][aria-label=Variables] [aria-label=Close]"));

async function reopenBrowser() {
  await openVariablesDialog(app);
  await expandConnector(app);
  await click(app, browseButton);
  await find(app, browserRow("Plant.Temperature"));
}

async function streamAndChart(mode) {
  await click(app, titled("Clear the message log"));
  await click(app, titled("Start streaming live data"));
  const lines = await eventually(`batches in ${mode} mode`, async () => {
    const log = await logTexts(app);
    return log.filter((line) => / batch t=\d+ — Temperature=21\.500$/.test(line)).length >= 2 && log;
  });
  assert.match(lines[0], /metadata — 1 variables \[temp\]$/);
  await eventually(`the chart in ${mode} mode`, async () => (await chartPoints(app)).Temperature > 0);
  await click(app, titled("Stop streaming live data"));
  await find(app, titled("Start streaming live data"));
}

describe("an OPC UA trace against a real server", () => {
  it("walks from the root to a variable and uses its node id", async () => {
    await openVariablesDialog(app);
    await expandConnector(app);
    await click(app, By.xpath("(//div[@role='dialog']//button[normalize-space(.)='Add variable'])[1]"));
    const idCell = await eventually(
      "a source row",
      async () => (await app.driver.findElements(By.css("[role=dialog] input[aria-label=Id]")))[0],
    );
    await retype(idCell, "temp", { enter: true });
    const nameCell = await find(app, By.css("[role=dialog] input[aria-label=Name]"));
    await retype(nameCell, "Temperature", { enter: true });

    await click(app, browseButton);
    await find(app, withText("Browse OPC UA nodes", "h2"));
    await drillInto(app, "Objects");
    await drillInto(app, "Plant");
    await click(app, browserRow("Plant.Temperature"));
    await find(app, withText("selected: ns=1;s=Plant.Temperature", "span"));
    assert.equal((await browsePath(app)).replace(/nodeswith.*$/, ""), "Root›Objects›Plant");
    await assertListingColumns();
    await screenshot(app, "opcua-browser");
    await click(app, withText("Use node", "button"));

    const node = await find(app, By.css("[role=dialog] input[aria-label='Node id']"));
    await eventually(
      "the node id in its field",
      async () => (await node.getAttribute("value")) === "ns=1;s=Plant.Temperature",
    );
    await eventually("the source row on disk", () => {
      const [source] = trace().source.opcua.variables;
      return source?.nodeId === "ns=1;s=Plant.Temperature" && source.id === "temp" && source.name === "Temperature";
    });
  });

  it("reopens the browser where it was left", async () => {
    await click(app, browseButton);
    await find(app, browserRow("Plant.Temperature"));
    assert.match(await browsePath(app), /^Root›Objects›Plant/);
    await click(app, withText("Cancel", "button"));
  });

  it("keeps the listing's columns in a window tall enough for the browser's largest size", async () => {
    // The grip lies under the dialogs, so they close first.
    await closeVariablesDialog();
    await dragGripBy(app, 200, 200);
    await eventually("the larger window", async () => (await app.driver.manage().window().getRect()).height === 840);
    await reopenBrowser();
    const box = await find(app, By.css("[role=dialog][aria-label='Browse OPC UA nodes']"));
    assert.deepEqual(await box.getRect().then(({ width, height }) => [width, height]), [768, 560]);
    await assertListingColumns();
    await screenshot(app, "opcua-browser-largest");
    await click(app, withText("Cancel", "button"));
    await closeVariablesDialog();
    await dragGripBy(app, -200, -200);
    await eventually("the smallest window", async () => (await app.driver.manage().window().getRect()).height === 640);
    await openVariablesDialog(app);
    await expandConnector(app);
  });

  it("charts the node's values in poll and in subscribe mode", async () => {
    await click(app, dialogTitled("Create a graph variable for every source variable that has none yet"));
    await eventually("the graph variable", () => trace().variables[0]?.alias === "temp");
    await screenshot(app, "variables-dialog-opcua");
    await click(app, By.css("button[aria-label='Live messages']"));
    await streamAndChart("poll");
    await choose(
      app,
      titled(
        "Poll: one batched Read call per cycle. Subscribe: the server pushes data changes (still sampled at the cycle rate).",
      ),
      "Subscribe",
    );
    await eventually("subscribe mode on disk", () => trace().source.opcua.readMode === "subscribe");
    await streamAndChart("subscribe");
  });

  it("shows the core's error text for a wrong endpoint, in the stream and in the browser", async () => {
    const endpoint = await find(app, field("Endpoint"));
    await retype(endpoint, "opc.tcp://127.0.0.1:1", { enter: true });
    await eventually("the wrong endpoint on disk", () => trace().source.opcua.endpoint === "opc.tcp://127.0.0.1:1");
    await click(app, titled("Start streaming live data"));
    const error = await eventually("the stream error", async () => {
      const lines = await app.driver.findElements(By.xpath("//p[starts-with(normalize-space(.), 'stream error: ')]"));
      return lines[0] && (await lines[0].getAttribute("textContent"));
    });
    assert.match(error, /^stream error: opc ua connect to opc\.tcp:\/\/127\.0\.0\.1:1: /);
    await find(app, withText("not streaming — press Start", "span"));

    await click(app, browseButton);
    const browseError = await eventually("the browse error", async () => {
      const texts = await app.driver.findElements(
        By.xpath("//p[starts-with(normalize-space(.), 'opc ua connect to opc.tcp://127.0.0.1:1')]"),
      );
      return texts[0] && (await texts[0].getAttribute("textContent"));
    });
    assert.match(browseError, /^opc ua connect to opc\.tcp:\/\/127\.0\.0\.1:1: /);
    await find(app, withText("No child nodes.", "td"));
    await click(app, withText("Cancel", "button"));
  });
});
