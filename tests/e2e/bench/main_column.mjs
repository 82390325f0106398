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
    id: `v${k}`, name: `Signal ${k}`, alias: key, area: "overview", color: "#38bdf8", visible: true,
  }));
  const project = { id: projectId, name: "Bench", traces: [{ id: traceId, name: "Recorded", source: { kind: "sim" }, variables }], createdAt: start, updatedAt: start };
  writeFileSync(path.join(dirs.dataDir, `${projectId}.json`), JSON.stringify(project));
  const buffers = Object.fromEntries(keys.map((key, k) => [key, Array.from({ length: points }, (_, i) => [start + i * 20, valueAt(k, i)])]));
  const data = { lastTs: start + (points - 1) * 20, refA: null, refB: null, buffers };
  writeFileSync(path.join(dirs.dataDir, "trace-data", `${traceId}.json`), JSON.stringify(data));
}

// From the press of the user's click to the first frame after the page has answered it;
// for a find also until every row of its list is in the page.
const armClickProbe = (app, answered, { listRows = false } = {}) =>
  inPage(
    app,
    `const probe = (window.__probe = { pressed: null, answered: null, shown: null, allRows: null });
     document.addEventListener("mousedown", () => (probe.pressed = performance.now()), { capture: true, once: true });
     const done = () => {
       probe.answered = performance.now();
       requestAnimationFrame(() => requestAnimationFrame(() => (probe.shown = performance.now())));
     };
     const answered = () => ${answered};
     const unsubscribe = kqx.useSessions.subscribe(() => {
       if (!answered()) return;
       unsubscribe();
       // The find list is drawn by React after the store changed; wait for its rows.
       const rows = () => document.querySelectorAll("[data-testid=find-results] button").length;
       const listed = () => !args[0] || rows() > 0;
       const check = () => (listed() ? done() : setTimeout(check, 0));
       check();
       const stored = kqx.useSessions.getState().sessions[window.__traceId]?.find?.events.length;
       const checkAll = () => (rows() === stored ? (probe.allRows = performance.now()) : setTimeout(checkAll, 0));
       if (args[0]) checkAll();
     });
     return null;`,
    listRows,
  );
const probeResult = (app, { listRows = false } = {}) =>
  waitFor("the click's answer on screen", () =>
    inPage(app, `const p = window.__probe; return p.shown !== null && (!args[0] || p.allRows !== null) && p;`, listRows),
  );

const projectId = randomUUID();
const traceId = randomUUID();
const app = await launch({ prepare: (dirs) => layDownRecording(dirs, projectId, traceId) });
try {
  await waitFor(
    "the restored recording",
    () => inPage(app, `return kqx.useSessions.getState().sessions[args[0]]?.buffers.signal_0?.length === args[1];`, traceId, points),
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
  await armClickProbe(app, `kqx.useSessions.getState().sessions[window.__traceId]?.find != null`, { listRows: true });
  await click(app, buttonWithText("Find"));
  const found = await probeResult(app, { listRows: true });
  const result = await inPage(app, `const f = kqx.useSessions.getState().sessions[args[0]].find; return { total: f.total, rows: document.querySelectorAll("[data-testid=find-results] button").length };`, traceId);

  console.log(
    `restored recording 8 x 100,000 points: measure click (from the press) answered after ` +
      `${(measure.answered - measure.pressed).toFixed(0)} ms, cursor on screen after ${(measure.shown - measure.pressed).toFixed(0)} ms (goal 100 ms); ` +
      `find over the 100,000-point window buffer: ${result.total} events, first rows listed after ` +
      `${(found.answered - found.pressed).toFixed(0)} ms, on screen after ${(found.shown - found.pressed).toFixed(0)} ms (goal 50 ms), ` +
      `all ${result.rows} rows listed after ${(found.allRows - found.pressed).toFixed(0)} ms`,
  );
} finally {
  await app.stop();
}
