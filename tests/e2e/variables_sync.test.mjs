// Sync right after an Id is retyped: the pointer's press on "Sync graph variables" leaves
// the Id cell, which starts the rename's save, and the click comes before it answers. The
// graph variables made are those of the rows on screen, the renamed one's included.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import {
  By,
  dialogTitled,
  eventually,
  expandConnector,
  openVariablesDialog,
  readProject,
  retype,
  writeProject,
} from "./config_flows.mjs";
import { clickWithPointer } from "./ui_steps.mjs";

const row = (id, name) => ({ id, name, measureId: null, color: "#38bdf8", jsonPath: `motor.${id}` });
// No device listens here: the trace is only configured, never started.
const tcp = {
  host: "127.0.0.1",
  port: 9,
  rateMs: 100,
  windowSecs: 60,
  timeoutMs: 2000,
  variables: [row("speed", "Speed"), row("temp", "Temperature")],
};

let app;
let ids;

before(async () => {
  app = await launch({ prepare: (dirs) => (ids = writeProject(dirs, { source: { kind: "tcp", tcp } })) });
});
after(async () => {
  await app?.stop();
});

const trace = () => readProject(app, ids.projectId).traces[0];

describe("Sync graph variables clicked straight from a retyped Id", () => {
  it("makes a graph variable for the new Id and none for the old one", async () => {
    await openVariablesDialog(app);
    await expandConnector(app);
    const idCell = await eventually(
      "the second row's Id",
      async () => (await app.driver.findElements(By.css("[role=dialog] input[aria-label=Id]")))[1],
    );
    assert.equal(await idCell.getAttribute("value"), "temp");
    await retype(idCell, "oil_temp");
    await clickWithPointer(app, dialogTitled("Create a graph variable for every source variable that has none yet"));

    const { source, variables } = await eventually("the synced graph variables on disk", () => {
      const saved = trace();
      return saved.variables.length > 0 && saved;
    });
    const sourceIds = source.tcp.variables.map((variable) => variable.id);
    assert.deepEqual(sourceIds, ["speed", "oil_temp"]);
    assert.deepEqual(
      variables.map((variable) => variable.alias),
      sourceIds,
    );
  });
});
