// The page in the real window: theme, command layer, streaming, saving, restart and close.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import {
  createSimProject,
  inPage,
  readTraceFile,
  readTraceData,
  savesOf,
  simSignals,
  startCurrentTrace,
  waitFor,
} from "./page_flows.mjs";

const apps = [];
async function start(options) {
  const app = await launch(options);
  apps.push(app);
  return app;
}
async function stopAll() {
  while (apps.length > 0) await apps.pop().stop();
}
after(stopAll);

const logTexts = (app, traceId) =>
  inPage(app, `return (kqx.useStreamLog.getState().entries[args[0]] ?? []).map((e) => e.text);`, traceId);

describe("theme", () => {
  it("the rose accent gives the rose palette's brand colours", async () => {
    const app = await start();
    await waitFor("settings", () => inPage(app, `return kqx.useSettings.getState().loaded;`));
    const colours = await inPage(
      app,
      `await kqx.useSettings.getState().setAccent("rose");
       const button = document.createElement("button");
       button.className = "btn-active";
       document.body.append(button);
       const style = getComputedStyle(document.documentElement);
       const result = {
         accent: document.documentElement.dataset.accent,
         brand: style.getPropertyValue("--brand-500").trim(),
         surface: style.getPropertyValue("--surface").trim(),
         buttonText: getComputedStyle(button).color,
       };
       button.remove();
       return result;`,
    );
    assert.deepEqual(colours, {
      accent: "rose",
      brand: "#f43f5e",
      surface: "#140609",
      buttonText: "rgb(253, 164, 175)",
    });
  });

  it("a custom accent writes its derived properties inline, and a named accent removes them", async () => {
    const app = apps[0] ?? (await start());
    const result = await inPage(
      app,
      `const settings = kqx.useSettings.getState();
       await settings.setCustomAccent("#3b82f6");
       await kqx.useSettings.getState().setAccent("custom");
       const style = getComputedStyle(document.documentElement);
       const custom = [style.getPropertyValue("--brand-800").trim(), style.getPropertyValue("--ink").trim()];
       await kqx.useSettings.getState().setAccent("emerald");
       return { custom, emerald: getComputedStyle(document.documentElement).getPropertyValue("--brand-500").trim(),
                inline: document.documentElement.style.length };`,
    );
    assert.deepEqual(result, { custom: ["#094dbd", "#e0e6f0"], emerald: "#10b981", inline: 0 });
  });
});

describe("streaming a simulator trace", () => {
  it("logs the metadata and the batches, and a stop leaves the recording on disk", async () => {
    const app = await start();
    await waitFor("projects", () => inPage(app, `return kqx.useProjects.getState().initialized;`));
    const { traceId } = await createSimProject(app, { rateMs: 50 });
    await startCurrentTrace(app);
    const texts = await waitFor("three batches", async () => {
      const log = await logTexts(app, traceId);
      return log.filter((text) => text.startsWith("batch t=")).length >= 3 && log;
    });
    assert.equal(texts[0], `metadata \u2014 7 variables [${simSignals.join(", ")}]`);
    assert.match(texts[1], /^batch t=\d+ \u2014 Reactor Temp=-?\d+\.\d{3} {2}Flow Rate=/);

    await inPage(app, `await kqx.streamControl.stop(args[0]);`, traceId);
    const saved = await waitFor("the trace-data file", () => readTraceData(app, traceId));
    assert.deepEqual(Object.keys(saved.buffers).sort(), [...simSignals].sort());
    assert.ok(saved.buffers.reactor_temp.length >= 3);
    assert.equal(await inPage(app, `return kqx.useSessions.getState().sessions[args[0]].live;`, traceId), false);
  });
});

describe("the page root", () => {
  const sharedHome = mkdtempSync(path.join(os.tmpdir(), "kqx-page-restart-"));
  const env = {
    HOME: sharedHome,
    XDG_DATA_HOME: path.join(sharedHome, "data"),
    XDG_CONFIG_HOME: path.join(sharedHome, "config"),
  };
  after(async () => {
    await stopAll();
    rmSync(sharedHome, { recursive: true, force: true });
  });
  // The program keeps its data under the shared home, not under the harness's own.
  const dataFile = (traceId) => path.join(sharedHome, "data", "com.korvan.qx", "trace-data", `${traceId}.json`);
  let ids;

  it("shows the empty frame on a first start", async () => {
    const app = await start({ env });
    await waitFor("projects", () => inPage(app, `return kqx.useProjects.getState().initialized;`));
    const frame = await inPage(
      app,
      `return { canvases: document.querySelectorAll("canvas").length, frames: document.getElementById("root").children.length };`,
    );
    assert.deepEqual(frame, { canvases: 0, frames: 1 });
  });

  it("streams a moving line, autosaves about every 5 s, and a close saves and exits with 0", async () => {
    const app = apps.at(-1);
    ids = await createSimProject(app, { name: "Restart", rateMs: 50 });
    await startCurrentTrace(app);
    await waitFor("the chart canvas", () => inPage(app, `return document.querySelectorAll("canvas").length > 0;`));
    const first = await app.driver.takeScreenshot();
    const moved = await waitFor(
      "the chart to move",
      async () => {
        const now = await app.driver.takeScreenshot();
        return now !== first && now;
      },
      30000,
      500,
    );
    writeFileSync(path.join(os.tmpdir(), "kqx-live-chart.png"), Buffer.from(moved, "base64"));

    // Each save holds the points up to its moment: the newest point's times are the saves' times.
    const file = dataFile(ids.traceId);
    const saves = await savesOf(file, 3);
    const meanGap = (saves[2] - saves[0]) / 2;
    assert.ok(meanGap > 4000 && meanGap < 6500, `autosaves ${saves[1] - saves[0]} and ${saves[2] - saves[1]} ms apart`);

    // Whatever the page holds when the close is asked is in the file once the program has ended.
    const held = await inPage(
      app,
      `const session = kqx.useSessions.getState().sessions[args[0]];
       window.kqxShell.appWindow.close();
       return { lastTs: session.lastTs };`,
      ids.traceId,
    );
    assert.equal(await app.waitForExit(), 0);
    const saved = readTraceFile(file);
    assert.ok(
      saved.lastTs >= held.lastTs,
      `the file holds points up to ${saved.lastTs}, the page held them up to ${held.lastTs}`,
    );
  });

  it("a restart reselects the project and trace and shows the saved recording", async () => {
    const app = await start({ env });
    const shown = await waitFor("the restored recording", () =>
      inPage(
        app,
        `const { current, selectedTraceId } = kqx.useProjects.getState();
         const session = kqx.useSessions.getState().sessions[selectedTraceId];
         const canvases = document.querySelectorAll("canvas").length;
         if (!current || !session || !session.buffers.reactor_temp || canvases === 0) return null;
         return { projectId: current.id, traceId: selectedTraceId, points: session.buffers.reactor_temp.length,
                  live: session.live, canvases };`,
      ),
    );
    assert.equal(shown.projectId, ids.projectId);
    assert.equal(shown.traceId, ids.traceId);
    assert.equal(shown.live, false);
    assert.ok(shown.points > 0);
  });
});
