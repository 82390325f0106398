// A new trace's first source rows, made as a new user makes them in the real window: set to
// OPC UA, a row from "Add variable" gets its Name typed (no Enter) and its node picked in the
// browser from the node-opcua server; four quick clicks at the spot of "Add variable" give
// four rows, the last one in view.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import {
  By,
  browserRow,
  choose,
  click,
  dialogTitled,
  drillInto,
  eventually,
  expandConnector,
  field,
  find,
  lastSourceRowShown,
  openVariablesDialog,
  readProject,
  retype,
  screenshot,
  titled,
  withText,
  writeProject,
} from "./config_flows.mjs";
import { startOpcUaServer } from "./peers.mjs";
import { clickWithPointer } from "./ui_steps.mjs";

const pickedNode = "ns=1;s=Plant.Temperature";

let server;
let app;
let ids;

before(async () => {
  server = await startOpcUaServer();
  app = await launch({ prepare: (dirs) => (ids = writeProject(dirs, { source: { kind: "sim" } })) });
});
after(async () => {
  await app?.stop();
  await server?.stop();
});

const newTrace = () => readProject(app, ids.projectId).traces[1];
const cells = (label) => app.driver.findElements(By.css(`[role=dialog] input[aria-label='${label}']`));
const valuesOf = async (label) => Promise.all((await cells(label)).map((cell) => cell.getAttribute("value")));
const addSourceRow = By.xpath("(//div[@role='dialog']//button[normalize-space(.)='Add variable'])[1]");

describe("a new trace's source rows", () => {
  it("takes the node picked in the browser on the row whose Name was just typed", async () => {
    await click(app, By.xpath("//button[normalize-space(.)='Add']"));
    await eventually("the new trace on disk", () => newTrace() !== undefined);
    await openVariablesDialog(app);
    await find(app, By.xpath("//div[@role='dialog']//span[normalize-space(.)='Trace 2']"));
    await expandConnector(app);
    await choose(app, titled("Communication source of this trace"), "OPC UA");
    await retype(await find(app, field("Endpoint")), server.endpoint, { enter: true });
    await eventually("the endpoint on disk", () => newTrace().source.opcua.endpoint === server.endpoint);

    await click(app, addSourceRow);
    const name = await eventually("the new row", async () => (await cells("Name"))[0]);
    await retype(name, "Pump");
    await click(app, dialogTitled("Browse the OPC UA server and pick a node id"));
    await drillInto(app, "Objects");
    await drillInto(app, "Plant");
    await click(app, browserRow("Plant.Temperature"));
    await find(app, withText(`selected: ${pickedNode}`, "span"));
    await click(app, withText("Use node", "button"));

    await eventually("the node id in its cell", async () => (await valuesOf("Node id"))[0] === pickedNode);
    assert.deepEqual(await valuesOf("Name"), ["Pump"]);
    await eventually("the row on disk", () => {
      const [row] = newTrace().source.opcua.variables;
      return row?.nodeId === pickedNode && row.name === "Pump" && row.id === "var1";
    });
  });

  it("adds a row for each of four quick clicks at the spot of Add variable, and shows the last one", async () => {
    await clickWithPointer(app, addSourceRow, { times: 4 });
    await eventually("five rows on disk", () => newTrace().source.opcua.variables.length === 5);
    await eventually("five rows shown", async () => (await cells("Id")).length === 5);
    assert.deepEqual(await valuesOf("Id"), ["var1", "var2", "var3", "var4", "var5"]);
    await eventually("the last row in view, uncovered", () => lastSourceRowShown(app));
    await screenshot(app, "variables-new-rows");
  });
});
