// Recordings saved by change in the real window: the file after several autosaves is the
// one a full save of the page's recording writes, and a restart shows exactly what was saved.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import { createSimProject, inPage, savesOf, startCurrentTrace, waitFor } from "./page_flows.mjs";

describe("recordings saved by change", () => {
  const home = mkdtempSync(path.join(os.tmpdir(), "kqx-recordings-"));
  const env = { HOME: home, XDG_DATA_HOME: path.join(home, "data"), XDG_CONFIG_HOME: path.join(home, "config") };
  const dataFile = (traceId) => path.join(home, "data", "com.korvan.qx", "trace-data", `${traceId}.json`);
  const apps = [];
  after(async () => {
    while (apps.length > 0) await apps.pop().stop();
    rmSync(home, { recursive: true, force: true });
  });
  let ids;

  it("after several autosaves the file equals a full save of the page's recording", async () => {
    const app = await launch({ env });
    apps.push(app);
    await waitFor("projects", () => inPage(app, `return kqx.useProjects.getState().initialized;`));
    ids = await createSimProject(app, { name: "By change", rateMs: 20 });
    await startCurrentTrace(app);
    const file = dataFile(ids.traceId);
    await savesOf(file, 3);
    // A busy machine streams fewer points in the same time: the recording is waited for by its size.
    await waitFor(
      "more than 400 points",
      () =>
        inPage(
          app,
          `return kqx.useSessions.getState().sessions[args[0]].buffers.reactor_temp.length > 400;`,
          ids.traceId,
        ),
      60000,
    );
    // Cursors travel with the last save, made by the stop.
    const fullCopy = await inPage(
      app,
      `const [traceId] = args;
       const { lastTs, buffers } = kqx.useSessions.getState().sessions[traceId];
       kqx.useSessions.getState().moveNearestRef(traceId, lastTs - 1000);
       kqx.useSessions.getState().moveNearestRef(traceId, lastTs - 500);
       await kqx.streamControl.stop(traceId);
       await kqx.saveSnapshot(traceId);
       const copyId = crypto.randomUUID();
       await kqx.commandApi.saveTraceData(copyId, kqx.snapshotTrace(traceId));
       return copyId;`,
      ids.traceId,
    );
    const byChange = readFileSync(file, "utf8");
    assert.equal(byChange, readFileSync(dataFile(fullCopy), "utf8"));
    const data = JSON.parse(byChange);
    assert.ok(data.buffers.reactor_temp.length > 400, `${data.buffers.reactor_temp.length} points saved`);
    assert.notEqual(data.refA, null);
    assert.notEqual(data.refB, null);
    await app.stop();
    apps.pop();
  });

  it("a restart shows exactly the saved points, cursors and window", async () => {
    const saved = JSON.parse(readFileSync(dataFile(ids.traceId), "utf8"));
    const app = await launch({ env });
    apps.push(app);
    const shown = await waitFor("the restored recording", () =>
      inPage(
        app,
        `const session = kqx.useSessions.getState().sessions[args[0]];
         if (!session || !document.querySelector("canvas")) return null;
         const pointsOf = (series) => Object.fromEntries(Object.entries(series).map(([key, points]) => [key, Array.from({ length: points.length }, (_, i) => points.at(i))]));
         return { recorded: pointsOf(session.retained), window: pointsOf(session.buffers), lastTs: session.lastTs, refA: session.refA, refB: session.refB, live: session.live };`,
        ids.traceId,
      ),
    );
    assert.deepEqual(shown.recorded, saved.buffers);
    assert.deepEqual(shown.window, saved.buffers);
    assert.deepEqual([shown.lastTs, shown.refA, shown.refB], [saved.lastTs, saved.refA, saved.refB]);
    assert.equal(shown.live, false);
  });
});
