// Window benchmark of the page: streaming 8 variables at 20 ms into the live
// chart, and a restored recording of 8 x 100,000 points. Prints its figures;
// never fails on them. Run: node tests/e2e/bench/page.mjs (program built first).
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { By } from "../../peers/node_modules/selenium-webdriver/index.js";
import { launch } from "../harness.mjs";
import { createSimProject, inPage, startCurrentTrace, waitFor } from "../page_flows.mjs";

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

// CPU time (ms) used so far by the program's web process and by its main thread, which
// runs the page's scripts. On a loaded machine the frame times mostly measure waiting
// for a core; the CPU time says what the page itself costs. (Under Xvfb the process
// also composites with software GL, on threads of its own.)
function webProcessCpuMs(app) {
  const programPid = readFileSync(path.join(app.dirs.home, "program-pid"), "utf8").trim();
  const ticksPerMs = 100 / 1000;
  let total = 0;
  let pageThread = 0;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (!stat.includes("(WebKitWebProces") || fields[1] !== programPid) continue;
    total += (Number(fields[11]) + Number(fields[12])) / ticksPerMs;
    // The thread that runs the page's scripts carries the process id.
    const main = readFileSync(`/proc/${entry}/task/${entry}/stat`, "utf8");
    const mainFields = main.slice(main.lastIndexOf(")") + 2).split(" ");
    pageThread += (Number(mainFields[11]) + Number(mainFields[12])) / ticksPerMs;
  }
  return { total, pageThread };
}

// Times every redraw of the chart: ECharts updates and paints the canvas inside setOption.
const installRedrawProbe = (app) =>
  inPage(
    app,
    `const chart = kqx.echarts.getInstanceByDom(document.querySelector("[data-testid=live-chart]"));
     window.__redraws = [];
     if (!chart.__probed) {
       const setOption = chart.setOption;
       chart.setOption = function (...setArgs) {
         const start = performance.now();
         const result = setOption.apply(this, setArgs);
         window.__redraws.push({ start, end: performance.now() });
         return result;
       };
       chart.__probed = true;
     }
     return null;`,
  );

/**
 * Stops the chart's redraws and instead fills its whole canvas once per frame: what any
 * chart drawn at every frame costs at least here (compositing, the stream, the stores).
 */
const plainCanvasFrames = (app) =>
  inPage(
    app,
    `const element = document.querySelector("[data-testid=live-chart]");
     kqx.echarts.getInstanceByDom(element).setOption = () => {};
     window.__redraws = [];
     const canvas = element.querySelector("canvas");
     const context = canvas.getContext("2d");
     let n = 0;
     const fill = () => {
       context.fillStyle = n++ % 2 ? "#141f24" : "#152025";
       context.fillRect(0, 0, canvas.width, canvas.height);
       requestAnimationFrame(fill);
     };
     requestAnimationFrame(fill);
     return null;`,
  );

/** The live chart's figures; with `plainCanvas` the chart only fills its canvas at each frame. */
export async function streamingFigures(app, { plainCanvas = false } = {}) {
  const { traceId } = await createSimProject(app, { name: "Bench stream", rateMs: 20, extraSignals: 1 });
  await startCurrentTrace(app);
  await waitFor("the stream", () =>
    inPage(app, `return kqx.useSessions.getState().sessions[args[0]]?.lastTs != null;`, traceId),
  );
  // Measured once the 60 s window is full, as it is for a stream that runs on.
  await new Promise((resolve) => setTimeout(resolve, 62000));
  await (plainCanvas ? plainCanvasFrames(app) : installRedrawProbe(app));
  const cpuBefore = webProcessCpuMs(app);
  const figures = await inPage(
    app,
    `const traceId = args[0];
     const frames = [];
     const lags = [];
     const batches = [];
     const unsubscribe = kqx.useSessions.subscribe((state, previous) => {
       const now = state.sessions[traceId]?.lastTs;
       if (now !== previous.sessions[traceId]?.lastTs) batches.push(now);
     });
     let last = performance.now();
     let running = true;
     const frame = (t) => {
       frames.push(t - last);
       last = t;
       lags.push(Date.now() - kqx.useSessions.getState().sessions[traceId].lastTs);
       if (running) requestAnimationFrame(frame);
     };
     requestAnimationFrame(frame);
     await new Promise((resolve) => setTimeout(resolve, 10000));
     running = false;
     unsubscribe();
     const redraws = window.__redraws.map(({ start, end }) => end - start);
     return { frames, lags, batches, redraws, points: kqx.useSessions.getState().sessions[traceId].buffers.reactor_temp.length };`,
    traceId,
  );
  const cpuAfter = webProcessCpuMs(app);
  const cpuMs = cpuAfter.total - cpuBefore.total;
  const pageThreadMs = cpuAfter.pageThread - cpuBefore.pageThread;
  await inPage(app, `await kqx.streamControl.stop(args[0]);`, traceId);
  const frames = figures.frames.slice(1).sort((a, b) => a - b);
  const lags = figures.lags.slice(1).sort((a, b) => a - b);
  const redraws = figures.redraws.sort((a, b) => a - b);
  const gaps = figures.batches.slice(1).map((ts, i) => ts - figures.batches[i]);
  return {
    frameP50: percentile(frames, 50),
    frameP95: percentile(frames, 95),
    lagP95: percentile(lags, 95),
    redrawP50: percentile(redraws, 50),
    redrawP95: percentile(redraws, 95),
    redraws: redraws.length,
    batches: figures.batches.length,
    dropped: gaps.filter((gap) => gap > 30).length,
    windowPoints: figures.points,
    cpuPerSecond: cpuMs / 10,
    pageThreadPerFrame: pageThreadMs / figures.frames.length,
    frames: figures.frames.length,
  };
}

export async function restoreFigures(app) {
  const { traceId } = await createSimProject(app, { name: "Bench restore", extraSignals: 1 });
  const keys = await inPage(
    app,
    `const { current } = kqx.useProjects.getState();
     await kqx.useProjects.getState().addTrace();
     return current.traces[0].variables.map((v) => v.alias);`,
  );
  const start = 1_700_000_000_000;
  const buffers = Object.fromEntries(
    keys.map((key, k) => [
      key,
      Array.from({ length: 100_000 }, (_, i) => [start + i * 20, Math.sin(i / 500 + k) * 10 + k * 25]),
    ]),
  );
  const dir = path.join(app.dirs.dataDir, "trace-data");
  mkdirSync(dir, { recursive: true });
  writeFileSync(
    path.join(dir, `${traceId}.json`),
    JSON.stringify({ lastTs: start + 99_999 * 20, refA: null, refB: null, buffers }),
  );

  await installRedrawProbe(app);
  const restore = await inPage(
    app,
    `const traceId = args[0];
     const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
     // The binary load's stages: the core's answer (the response's headers), its body in the page.
     const fetchBefore = window.fetch;
     let headersAt = null;
     let bodyAt = null;
     let bytes = null;
     window.fetch = async (...fetchArgs) => {
       const response = await fetchBefore(...fetchArgs);
       if (!String(fetchArgs[0]).includes("load_recording")) return response;
       headersAt = performance.now();
       // The whole body is in once it is read; passing its pieces through a stream of
       // our own would add the page's work of that stream to what is measured.
       const whole = response.arrayBuffer.bind(response);
       response.arrayBuffer = async () => {
         const body = await whole();
         bodyAt = performance.now();
         bytes = body.byteLength;
         return body;
       };
       return response;
     };
     const load = kqx.recordingApi.load;
     let answered = null;
     kqx.recordingApi.load = async (...callArgs) => {
       const data = await load(...callArgs);
       answered = performance.now();
       return data;
     };
     const t0 = performance.now();
     kqx.useProjects.getState().selectTrace(traceId);
     await new Promise((resolve) => {
       const check = () => kqx.useSessions.getState().sessions[traceId]?.buffers.reactor_temp?.length === 100000;
       if (check()) return resolve();
       const unsubscribe = kqx.useSessions.subscribe(() => { if (check()) { unsubscribe(); resolve(); } });
     });
     const restored = performance.now();
     await frame();
     await frame();
     const drawn = performance.now();
     const redrawn = window.__redraws.find(({ start }) => start >= answered)?.end ?? NaN;
     kqx.recordingApi.load = load;
     window.fetch = fetchBefore;
     return {
       appearMs: drawn - t0,
       headersMs: headersAt - t0,
       bodyMs: bodyAt - t0,
       bodyMB: bytes / 1e6,
       answerMs: answered - t0,
       pageMs: redrawn - answered,
     };`,
    traceId,
  );

  await inPage(
    app,
    `kqx.useSessions.getState().setMeasureMode(args[0], true); await new Promise((r) => setTimeout(r, 300));`,
    traceId,
  );
  await inPage(
    app,
    `const traceId = args[0];
     window.__clickProbe = { down: null, placed: null, redrawn: null, shown: null };
     const probe = window.__clickProbe;
     document.addEventListener("mousedown", () => (probe.down = performance.now()), { capture: true, once: true });
     const unsubscribe = kqx.useSessions.subscribe((state) => {
       if (state.sessions[traceId]?.refA == null) return;
       unsubscribe();
       probe.placed = performance.now();
       // The chart redraws in the next frame; the one after shows it.
       requestAnimationFrame(() =>
         requestAnimationFrame(() => {
           probe.redrawn = window.__redraws.find(({ start }) => start >= probe.placed)?.end ?? NaN;
           probe.shown = performance.now();
         }),
       );
     });`,
    traceId,
  );
  const chart = await app.driver.findElement(By.css("[data-testid=live-chart]"));
  await app.driver.actions().move({ origin: chart, x: 100, y: -50 }).click().perform();
  const probe = await waitFor("the measure click", () =>
    inPage(app, `const p = window.__clickProbe; return p.shown !== null && p;`),
  );
  return {
    ...restore,
    clickMs: probe.shown - probe.down,
    clickPlacedMs: probe.placed - probe.down,
    clickRedrawnMs: probe.redrawn - probe.down,
  };
}

// Run directly, it prints its figures; the benchmark of all recording goals imports its parts.
if (import.meta.url === pathToFileURL(process.argv[1]).href) await main();

async function main() {
  const app = await launch();
  try {
    await waitFor("projects", () => inPage(app, `return kqx.useProjects.getState().initialized;`));
    const stream = await streamingFigures(app);
    console.log(
      `live chart, 8 variables at 20 ms, 60 s window: frame interval p50 ${stream.frameP50.toFixed(1)} ms, ` +
        `p95 ${stream.frameP95.toFixed(1)} ms; ${stream.batches} batches in 10 s, ${stream.dropped} gaps over 30 ms, ` +
        `newest batch shown ${stream.lagP95} ms after its time (p95); ${stream.redraws} redraws, each ` +
        `p50 ${stream.redrawP50.toFixed(1)} ms, p95 ${stream.redrawP95.toFixed(1)} ms; ` +
        `${stream.windowPoints} points per variable in the window; ${stream.frames} frames; the web process used ` +
        `${stream.cpuPerSecond.toFixed(0)} ms CPU per second, its page thread ${stream.pageThreadPerFrame.toFixed(1)} ms per frame`,
    );
    const restore = await restoreFigures(app);
    console.log(
      `restored recording 8 x 100,000 points: drawn ${restore.appearMs.toFixed(0)} ms after selection ` +
        `(the core answered after ${restore.headersMs.toFixed(0)} ms, its ${restore.bodyMB.toFixed(1)} MB reached the page ` +
        `after ${restore.bodyMs.toFixed(0)} ms, the recording was decoded after ${restore.answerMs.toFixed(0)} ms; ` +
        `the chart was redrawn ${restore.pageMs.toFixed(0)} ms after that); ` +
        `measure-mode click (from the button press): cursor placed after ${restore.clickPlacedMs.toFixed(0)} ms, ` +
        `redrawn after ${restore.clickRedrawnMs.toFixed(0)} ms, shown after ${restore.clickMs.toFixed(0)} ms`,
    );
  } finally {
    await app.stop();
  }
}
