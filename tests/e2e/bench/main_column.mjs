// Window benchmark of the main column's tools on a restored recording of 8 x 100,000
// points: a measure click until the cursor is on screen, and a find over the 100,000-point
// window buffer with 600 events until its list is on screen. Prints its figures; never
// fails on them. Run: node tests/e2e/bench/main_column.mjs (program built first).
import { randomUUID } from "node:crypto";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { launch } from "../harness.mjs";
import { inPage, waitFor } from "../page_flows.mjs";
import { buttonWithText, byLabel, byPlaceholder, click, clickChart, typeInto } from "../ui_steps.mjs";

const points = 100_000;
const keys = Array.from({ length: 8 }, (_, k) => `signal_${k}`);
const start = 1_700_000_000_000;
// The first signal is a square wave of 600 periods: "> 5" finds 600 events.
const valueAt = (k, i) => (k === 0 ? (Math.floor((i * 1200) / points) % 2) * 10 : Math.sin(i / 500 + k) * 10 + k * 25);

function layDownRecording(dirs, projectId, traceId) {
  mkdirSync(path.join(dirs.dataDir, "trace-data"), { recursive: true });
  const variables = keys.map((key, k) => ({
    id: `v${k}`,
    name: `Signal ${k}`,
    alias: key,
    area: "overview",
    color: "#38bdf8",
    visible: true,
  }));
  const project = {
    id: projectId,
    name: "Bench",
    traces: [{ id: traceId, name: "Recorded", source: { kind: "sim" }, variables }],
    createdAt: start,
    updatedAt: start,
  };
  writeFileSync(path.join(dirs.dataDir, `${projectId}.json`), JSON.stringify(project));
  const buffers = Object.fromEntries(
    keys.map((key, k) => [key, Array.from({ length: points }, (_, i) => [start + i * 20, valueAt(k, i)])]),
  );
  const data = { lastTs: start + (points - 1) * 20, refA: null, refB: null, buffers };
  writeFileSync(path.join(dirs.dataDir, "trace-data", `${traceId}.json`), JSON.stringify(data));
}

// From the press of the user's click: "answered" once the page has drawn the answer into
// the page (the cursor; for a find, its first rows), "painted" once the first frame drawn
// after that has been rendered (a timer set in a frame callback runs after the frame's
// style, layout and paint; this one is set before the page's own, so the page's later work
// does not count). A find also times until the first frame after the chart has drawn its
// markers begins ("chart") and until every row of its list is in the page.
const armClickProbe = (app, answered, { find = false } = {}) =>
  inPage(
    app,
    `const isFind = args[0];
     const probe = (window.__probe = { pressed: null, answered: null, painted: null, chart: null, allRows: null });
     document.addEventListener("mousedown", () => (probe.pressed = performance.now()), { capture: true, once: true });
     const chart = kqx.echarts.getInstanceByDom(document.querySelector("[data-testid=live-chart]"));
     const rows = () => document.querySelectorAll("[data-testid=find-results] button").length;
     const listed = () => !isFind || rows() > 0;
     const hasMarkers = () => chart.getModel().getSeries().some((series) => series.id === "__find__");
     const whenPainted = () =>
       requestAnimationFrame(() => {
         const shown = listed();
         setTimeout(() => (shown ? (probe.painted = performance.now()) : whenPainted()), 0);
       });
     const whenCharted = () =>
       hasMarkers() ? requestAnimationFrame(() => (probe.chart = performance.now())) : setTimeout(whenCharted, 0);
     const answered = () => ${answered};
     const unsubscribe = kqx.useSessions.subscribe(() => {
       if (!answered()) return;
       unsubscribe();
       // Armed before the page draws the answer, so that it comes first in the frame.
       whenPainted();
       // The store changed inside the click; the page draws the answer right after it.
       const check = () => (listed() ? (probe.answered = performance.now()) : setTimeout(check, 0));
       queueMicrotask(() => queueMicrotask(check));
       if (!isFind) return;
       whenCharted();
       const stored = kqx.useSessions.getState().sessions[window.__traceId].find.events.length;
       const checkAll = () => (rows() === stored ? (probe.allRows = performance.now()) : setTimeout(checkAll, 0));
       checkAll();
     });
     return null;`,
    find,
  );
const probeResult = (app, { find = false } = {}) =>
  waitFor("the click's answer on screen", () =>
    inPage(
      app,
      `const p = window.__probe; return p.painted !== null && (!args[0] || (p.chart !== null && p.allRows !== null)) && p;`,
      find,
    ),
  );
const after = (probe, key) => `${(probe[key] - probe.pressed).toFixed(0)} ms`;

const projectId = randomUUID();
const traceId = randomUUID();
const app = await launch({ prepare: (dirs) => layDownRecording(dirs, projectId, traceId) });
try {
  await waitFor(
    "the restored recording",
    () =>
      inPage(
        app,
        `return kqx.useSessions.getState().sessions[args[0]]?.buffers.signal_0?.length === args[1];`,
        traceId,
        points,
      ),
    60000,
  );
  await new Promise((resolve) => setTimeout(resolve, 500));

  await click(app, byLabel("Measure"));
  await inPage(app, `window.__traceId = args[0]; return null;`, traceId);
  await armClickProbe(app, `kqx.useSessions.getState().sessions[window.__traceId]?.refA != null`);
  await clickChart(app, 100, -50);
  const measure = await probeResult(app);

  await click(app, byLabel("Find events"));
  await typeInto(app, byPlaceholder("value"), "5");
  await armClickProbe(app, `kqx.useSessions.getState().sessions[window.__traceId]?.find != null`, { find: true });
  await click(app, buttonWithText("Find"));
  const found = await probeResult(app, { find: true });
  const result = await inPage(
    app,
    `const f = kqx.useSessions.getState().sessions[args[0]].find; return { total: f.total, rows: document.querySelectorAll("[data-testid=find-results] button").length };`,
    traceId,
  );

  console.log(
    `restored recording 8 x 100,000 points: measure click (from the press) answered after ${after(measure, "answered")}, ` +
      `on screen after ${after(measure, "painted")} (goal 100 ms); ` +
      `find over the 100,000-point window buffer: ${result.total} events, first rows in the page after ${after(found, "answered")}, ` +
      `on screen after ${after(found, "painted")} (goal 50 ms), chart markers drawn, their frame begun after ${after(found, "chart")}, ` +
      `all ${result.rows} rows listed after ${after(found, "allRows")}`,
  );
} finally {
  await app.stop();
}
