// Window benchmark of recordings at full size. One run prints the figures of five goals:
// autosave while streaming into a recording of 8 x 100,000 points, reopening such a
// recording, the live chart, closing with it in memory, and korvanqx-drive reading a
// large request line. Prints its figures; never fails on them.
// Run (program, drive tool and watchdog built in build/release):
//   xvfb-run -a -s "-screen 0 1920x1080x24" node tests/e2e/bench/recordings.mjs
// KQX_BENCH_GOALS=1,3 measures only those goals; KQX_PROGRAM=<path> measures another build.
// KQX_BENCH_FLOORS=1 adds what the live chart's goal meets on this machine whatever the chart
// does: the same stream with the chart replaced by a plain fill of its canvas at every frame,
// and the real chart with the web view's compositing off.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch, program } from "../harness.mjs";
import { createSimProject, inPage, readTraceData, startCurrentTrace, traceDataFile, waitFor } from "../page_flows.mjs";
import { restoreFigures, streamingFigures } from "./page.mjs";

const buildDir = path.dirname(path.dirname(program));
const watchdogLibrary = path.join(buildDir, "bench/libkqx_main_loop_watchdog.so");
const driveTool = path.join(buildDir, "tools/korvanqx-drive");
const fullPoints = 100_000;
const frameMs = 1000 / 60;
const goals = new Set((process.env.KQX_BENCH_GOALS ?? "1,2,3,4,5").split(",").map(Number));
const floors = process.env.KQX_BENCH_FLOORS === "1";

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

/** The main thread's gaps that the watchdog saw between two wall-clock times: {gap, cpu} in ms. */
function mainThreadGaps(file, from, to) {
  if (!existsSync(file)) return [];
  return readFileSync(file, "utf8")
    .trim()
    .split("\n")
    .filter(Boolean)
    .map((line) => line.split(" ").map(Number))
    .filter(([at]) => at >= from && at <= to)
    .map(([, gap, cpu]) => ({ gap, cpu }));
}

/** Fills every recorded key of the streaming trace up to 100,000 points, older than the stream's. */
const fillRecording = (app, traceId) =>
  inPage(
    app,
    `const [traceId, full] = args;
     const state = kqx.useSessions.getState();
     const session = state.sessions[traceId];
     const retained = {};
     for (const [key, recorded] of Object.entries(session.retained)) {
       const streamed = recorded.toArray();
       const missing = full - streamed.length;
       const first = streamed[0][0];
       const older = Array.from({ length: missing }, (_, i) => [first - (missing - i) * 20, Math.sin(i / 500) * 10 + key.length]);
       retained[key] = new recorded.constructor(recorded.capacity, [...older, ...streamed]);
     }
     kqx.useSessions.setState({ sessions: { ...state.sessions, [traceId]: { ...session, retained } } });
     const start = performance.now();
     await kqx.saveSnapshot(traceId);
     return performance.now() - start;`,
    traceId,
    fullPoints,
  );

async function autosaveFigures(app, watchdogFile) {
  const { traceId } = await createSimProject(app, { name: "Bench autosave", rateMs: 20, extraSignals: 1 });
  await startCurrentTrace(app);
  await waitFor("the stream", () =>
    inPage(app, `return kqx.useSessions.getState().sessions[args[0]]?.lastTs != null;`, traceId),
  );
  // A stream that reached the cap has had its earlier saves; the first whole one stands for them.
  const wholeSaveMs = await fillRecording(app, traceId);
  const file = traceDataFile(app, traceId);
  const saves = [];
  let lastModified = statSync(file).mtimeMs;
  const watcher = setInterval(() => {
    const modified = existsSync(file) ? statSync(file).mtimeMs : lastModified;
    if (modified !== lastModified) saves.push(modified);
    lastModified = modified;
  }, 20);
  const from = Date.now();
  const figures = await inPage(
    app,
    `const [traceId, seconds] = args;
     const chart = kqx.echarts.getInstanceByDom(document.querySelector("[data-testid=live-chart]"));
     const redraws = [];
     const setOption = chart.setOption;
     chart.setOption = function (...setArgs) {
       const result = setOption.apply(this, setArgs);
       redraws.push(performance.now());
       return result;
     };
     const batches = [];
     const unsubscribe = kqx.useSessions.subscribe((state, previous) => {
       if (state.sessions[traceId]?.lastTs !== previous.sessions[traceId]?.lastTs) batches.push(performance.now());
     });
     const frames = [];
     let last = performance.now();
     let running = true;
     const frame = (t) => {
       frames.push(t - last);
       last = t;
       if (running) requestAnimationFrame(frame);
     };
     requestAnimationFrame(frame);
     await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
     running = false;
     unsubscribe();
     chart.setOption = setOption;
     const delays = batches.map((at) => (redraws.find((end) => end >= at) ?? Infinity) - at).filter(Number.isFinite);
     return { frames: frames.slice(1), delays, points: Object.values(kqx.useSessions.getState().sessions[traceId].retained).map((r) => r.length) };`,
    traceId,
    16,
  );
  const to = Date.now();
  clearInterval(watcher);
  const gaps = mainThreadGaps(watchdogFile, from, to);
  return {
    traceId,
    wholeSaveMs,
    saves: saves.length,
    recorded: Math.min(...figures.points),
    frameMax: Math.max(...figures.frames),
    frameP95: percentile(figures.frames, 95),
    batches: figures.delays.length,
    delayMax: Math.max(...figures.delays),
    late: figures.delays.filter((delay) => delay > 2 * frameMs).length,
    mainThreadBusyMax: Math.max(0, ...gaps.map(({ cpu }) => cpu)),
    mainThreadBusyOver16: gaps.filter(({ cpu }) => cpu > 16).length,
    mainThreadGapMax: Math.max(0, ...gaps.map(({ gap }) => gap)),
  };
}

async function closeFigures(app, traceId) {
  const inMemory = await inPage(
    app,
    `return Object.values(kqx.useSessions.getState().sessions[args[0]].retained).map((r) => r.length);`,
    traceId,
  );
  const asked = Date.now();
  await inPage(app, `window.kqxShell.appWindow.close(); return null;`);
  const status = await app.waitForExit(10000);
  const took = Date.now() - asked;
  const saved = readTraceData(app, traceId);
  const savedCounts = Object.values(saved.buffers).map((points) => points.length);
  return { status, took, inMemory: Math.min(...inMemory), saved: Math.min(...savedCounts), keys: savedCounts.length };
}

/** How long the pipe itself takes for the line: `wc -c` reads it whole and prints its count. */
async function pipeAloneMs(line) {
  const child = spawn("wc", ["-c"], { stdio: ["pipe", "pipe", "inherit"] });
  const sent = performance.now();
  const counted = new Promise((resolve) => child.stdout.once("data", () => resolve(performance.now() - sent)));
  child.stdin.end(line);
  return counted;
}

/** korvanqx-drive: an 18 MB request line of a command that does not exist is answered once read. */
async function driveFigures() {
  const home = mkdtempSync(path.join(os.tmpdir(), "kqx-drive-bench-"));
  const child = spawn(driveTool, [], {
    env: { ...process.env, XDG_DATA_HOME: home },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const buffers = {};
  for (let v = 0; v < 6; v++)
    buffers[`signal-${v}`] = Array.from({ length: fullPoints }, (_, i) => [
      1_765_584_000_000 + i * 20,
      Math.sin(i / 500 + v) * 1234.5678,
    ]);
  const args = JSON.stringify({
    traceId: "0f8fad5b-d9cb-469f-a165-70867728950e",
    data: { lastTs: null, refA: null, refB: null, buffers },
  });
  let output = "";
  const replies = [];
  child.stdout.on("data", (chunk) => {
    output += chunk;
    for (let end = output.indexOf("\n"); end >= 0; end = output.indexOf("\n")) {
      replies.push({ at: performance.now(), line: output.slice(0, end) });
      output = output.slice(end + 1);
    }
  });
  const timeLine = async (id, cmd) => {
    const line = `${JSON.stringify({ id, cmd }).slice(0, -1)},"args":${args}}\n`;
    const sent = performance.now();
    child.stdin.write(line);
    const reply = await waitFor(
      `the drive tool's reply ${id}`,
      () => replies.find((r) => r.line.startsWith(`{"id":${id},`)),
      60000,
      1,
    );
    return { ms: reply.at - sent, bytes: line.length };
  };
  const read = [];
  const pipe = [];
  for (let id = 1; id <= 5; id++) {
    read.push((await timeLine(id, "bench_no_such_command")).ms);
    pipe.push(await pipeAloneMs(`${JSON.stringify({ id, cmd: "x" }).slice(0, -1)},"args":${args}}\n`));
  }
  const save = await timeLine(6, "save_trace_data");
  child.stdin.end();
  await new Promise((resolve) => child.once("exit", resolve));
  rmSync(home, { recursive: true, force: true });
  return { mb: save.bytes / 1e6, readMs: percentile(read, 50), pipeMs: percentile(pipe, 50), saveMs: save.ms };
}

async function autosaveAndClose() {
  const watchdogDir = mkdtempSync(path.join(os.tmpdir(), "kqx-watchdog-"));
  const watchdogFile = path.join(watchdogDir, "gaps");
  const app = await launch({ programEnv: { LD_PRELOAD: watchdogLibrary, KQX_WATCHDOG_FILE: watchdogFile } });
  try {
    await waitFor("projects", () => inPage(app, `return kqx.useProjects.getState().initialized;`));
    const autosave = await autosaveFigures(app, watchdogFile);
    if (goals.has(1)) {
      console.log(
        `1. autosave at full size (${autosave.recorded} points per variable, 8 variables at 20 ms, 16 s, ${autosave.saves} autosaves): ` +
          `frame interval max ${autosave.frameMax.toFixed(1)} ms (p95 ${autosave.frameP95.toFixed(1)}); ${autosave.batches} batches, ` +
          `drawn at most ${autosave.delayMax.toFixed(1)} ms after arrival, ${autosave.late} later than two frame periods; ` +
          `GTK main thread busy at most ${autosave.mainThreadBusyMax.toFixed(1)} ms of CPU at a time (${autosave.mainThreadBusyOver16} times over 16 ms; ` +
          `its longest gap between two turns of the loop ${autosave.mainThreadGapMax.toFixed(1)} ms, waits for a core included); ` +
          `the whole first save of the full recording took ${autosave.wholeSaveMs.toFixed(0)} ms`,
      );
    }
    if (!goals.has(4)) return;
    const close = await closeFigures(app, autosave.traceId);
    console.log(
      `4. close with ${close.inMemory} points per variable in memory: the process ended ${close.took} ms after the request ` +
        `(status ${close.status}); the file holds ${close.saved} points for each of its ${close.keys} keys`,
    );
  } finally {
    await app.stop();
    rmSync(watchdogDir, { recursive: true, force: true });
  }
}

async function reopenAndStream() {
  const pageApp = await launch();
  try {
    await waitFor("projects", () => inPage(pageApp, `return kqx.useProjects.getState().initialized;`));
    if (goals.has(2)) {
      const restore = await restoreFigures(pageApp);
      console.log(
        `2. reopening 8 x 100,000 points: drawn ${restore.appearMs.toFixed(0)} ms after the selection ` +
          `(the core answered after ${restore.headersMs.toFixed(0)} ms, its ${restore.bodyMB.toFixed(1)} MB reached the page after ` +
          `${restore.bodyMs.toFixed(0)} ms, decoded after ${restore.answerMs.toFixed(0)} ms, the chart redrawn ${restore.pageMs.toFixed(0)} ms after that)`,
      );
    }
    if (goals.has(3)) printStreaming("3. live chart", await streamingFigures(pageApp));
  } finally {
    await pageApp.stop();
  }
}

function printStreaming(what, stream) {
  console.log(
    `${what}, 8 variables at 20 ms, 60 s window: frame interval p50 ${stream.frameP50.toFixed(1)} ms, p95 ${stream.frameP95.toFixed(1)} ms; ` +
      `web process ${(stream.cpuPerSecond / 1000).toFixed(2)} cores; ${stream.batches} batches in 10 s, ${stream.dropped} gaps over 30 ms; ` +
      (stream.redraws > 0
        ? `redraw p50 ${stream.redrawP50.toFixed(1)} ms, p95 ${stream.redrawP95.toFixed(1)} ms`
        : "no chart redraws"),
  );
}

/** The live chart's figures in a program of its own, launched with `programEnv`. */
async function streamingAlone(what, programEnv, options) {
  const app = await launch({ programEnv });
  try {
    await waitFor("projects", () => inPage(app, `return kqx.useProjects.getState().initialized;`));
    printStreaming(what, await streamingFigures(app, options));
  } finally {
    await app.stop();
  }
}

async function driveToolFigures() {
  const drive = await driveFigures();
  console.log(
    `5. korvanqx-drive: a ${drive.mb.toFixed(1)} MB request line read and answered in ${drive.readMs.toFixed(0)} ms (median of 5, ` +
      `a command that does not exist; the pipe alone, into wc -c: ${drive.pipeMs.toFixed(0)} ms); ` +
      `the same line as save_trace_data answered in ${drive.saveMs.toFixed(0)} ms`,
  );
}

if (goals.has(1) || goals.has(4)) await autosaveAndClose();
if (goals.has(2) || goals.has(3)) await reopenAndStream();
if (goals.has(3) && floors) {
  await streamingAlone("3. floor: a plain canvas fill at every frame instead of the chart", {}, { plainCanvas: true });
  await streamingAlone("3. floor: the chart with the web view's compositing off", {
    WEBKIT_DISABLE_COMPOSITING_MODE: "1",
  });
}
if (goals.has(5)) await driveToolFigures();
