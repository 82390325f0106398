// Window benchmark of the page: streaming 8 variables at 20 ms into the live
// chart, and a restored recording of 8 x 100,000 points. Prints its figures;
// never fails on them. Run: node tests/e2e/bench/page.mjs (program built first).
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { By } from "../../peers/node_modules/selenium-webdriver/index.js";
import { launch } from "../harness.mjs";
import { createSimProject, inPage, startCurrentTrace, waitFor } from "../page_flows.mjs";

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

async function streamingFigures(app) {
  const { traceId } = await createSimProject(app, { name: "Bench stream", rateMs: 20, extraSignals: 1 });
  await startCurrentTrace(app);
  await waitFor("the stream", () => inPage(app, `return kqx.useSessions.getState().sessions[args[0]]?.lastTs != null;`, traceId));
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const figures = await inPage(
    app,
    `const traceId = args[0];
     const frames = [];
     const batches = [];
     const unsubscribe = kqx.useSessions.subscribe((state, previous) => {
       const now = state.sessions[traceId]?.lastTs;
       if (now !== previous.sessions[traceId]?.lastTs) batches.push(now);
     });
     let last = performance.now();
     let running = true;
     const frame = (t) => { frames.push(t - last); last = t; if (running) requestAnimationFrame(frame); };
     requestAnimationFrame(frame);
     await new Promise((resolve) => setTimeout(resolve, 10000));
     running = false;
     unsubscribe();
     return { frames, batches, points: kqx.useSessions.getState().sessions[traceId].buffers.reactor_temp.length };`,
    traceId,
  );
  await inPage(app, `await kqx.streamControl.stop(args[0]);`, traceId);
  const frames = figures.frames.slice(1).sort((a, b) => a - b);
  const gaps = figures.batches.slice(1).map((ts, i) => ts - figures.batches[i]);
  return {
    frameP50: percentile(frames, 50),
    frameP95: percentile(frames, 95),
    batches: figures.batches.length,
    dropped: gaps.filter((gap) => gap > 30).length,
    windowPoints: figures.points,
  };
}

async function restoreFigures(app) {
  const { traceId } = await createSimProject(app, { name: "Bench restore", extraSignals: 1 });
  const keys = await inPage(
    app,
    `const { current } = kqx.useProjects.getState();
     await kqx.useProjects.getState().addTrace();
     return current.traces[0].variables.map((v) => v.alias);`,
  );
  const start = 1_700_000_000_000;
  const buffers = Object.fromEntries(
    keys.map((key, k) => [key, Array.from({ length: 100_000 }, (_, i) => [start + i * 20, Math.sin(i / 500 + k) * 10 + k * 25])]),
  );
  const dir = path.join(app.dirs.dataDir, "trace-data");
  mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, `${traceId}.json`), JSON.stringify({ lastTs: start + 99_999 * 20, refA: null, refB: null, buffers }));

  const appearMs = await inPage(
    app,
    `const traceId = args[0];
     const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
     const t0 = performance.now();
     kqx.useProjects.getState().selectTrace(traceId);
     await new Promise((resolve) => {
       const check = () => kqx.useSessions.getState().sessions[traceId]?.buffers.reactor_temp?.length === 100000;
       if (check()) return resolve();
       const unsubscribe = kqx.useSessions.subscribe(() => { if (check()) { unsubscribe(); resolve(); } });
     });
     await frame();
     await frame();
     return performance.now() - t0;`,
    traceId,
  );

  await inPage(app, `kqx.useSessions.getState().setMeasureMode(args[0], true); await new Promise((r) => setTimeout(r, 300));`, traceId);
  await inPage(
    app,
    `const traceId = args[0];
     window.__clickProbe = { down: null, answered: null };
     document.addEventListener("mousedown", () => (window.__clickProbe.down = performance.now()), { capture: true, once: true });
     const unsubscribe = kqx.useSessions.subscribe((state) => {
       if (state.sessions[traceId]?.refA != null) {
         unsubscribe();
         requestAnimationFrame(() => (window.__clickProbe.answered = performance.now()));
       }
     });`,
    traceId,
  );
  const chart = await app.driver.findElement(By.css("[data-testid=live-chart]"));
  await app.driver.actions().move({ origin: chart, x: 100, y: -50 }).click().perform();
  const probe = await waitFor("the measure click", () =>
    inPage(app, `const p = window.__clickProbe; return p.answered !== null && p;`),
  );
  return { appearMs, clickMs: probe.answered - probe.down };
}

const app = await launch();
try {
  await waitFor("projects", () => inPage(app, `return kqx.useProjects.getState().initialized;`));
  const stream = await streamingFigures(app);
  console.log(
    `live chart, 8 variables at 20 ms, 60 s window: frame interval p50 ${stream.frameP50.toFixed(1)} ms, ` +
      `p95 ${stream.frameP95.toFixed(1)} ms; ${stream.batches} batches in 10 s, ${stream.dropped} gaps over 30 ms; ` +
      `${stream.windowPoints} points per variable in the window`,
  );
  const restore = await restoreFigures(app);
  console.log(
    `restored recording 8 x 100,000 points: drawn ${restore.appearMs.toFixed(0)} ms after selection; ` +
      `measure-mode click answered in ${restore.clickMs.toFixed(0)} ms`,
  );
} finally {
  await app.stop();
}
