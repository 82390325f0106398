// Window benchmark of the variables dialog: how long a keystroke in a dialog field
// takes to reach the screen while the trace streams at 20 ms into the chart and the
// live messages view, against the same typing with the stream stopped. Every keystroke
// is written to the project at once. Prints its figures; never fails on them.
// Run: xvfb-run -a node tests/e2e/bench/typing.mjs (program built first; needs xdotool).
import { execFileSync } from "node:child_process";
import { launch } from "../harness.mjs";
import {
  By,
  click,
  dialogTitled,
  eventually,
  expandConnector,
  field,
  find,
  openVariablesDialog,
  retype,
  titled,
  withText,
  writeProject,
} from "../config_flows.mjs";

const keystrokes = 60;
const pauseMs = 120;
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const signals = ["reactor_temp", "flow_rate", "pressure", "vibration", "speed", "pump_running", "alarm_active"];

// The page notes, per key, the wall-clock time of the second animation frame after the
// key's event: the first frame draws the changed field, the second starts once that
// frame is out. The test notes when it sent the key; both read the same system clock.
const installProbe = (app) =>
  app.run(`
    window.__keysShown = [];
    document.addEventListener("keydown", () => {
      requestAnimationFrame(() => requestAnimationFrame((frame) => window.__keysShown.push(performance.timeOrigin + frame)));
    }, { capture: true });`);

// Keys go to the window as X events, the way a keyboard delivers them (WebDriver's own
// key dispatch costs tens of milliseconds per key that are not the page's).
async function typeAndMeasure(app, field) {
  await app.run("window.__keysShown = [];");
  await field.click();
  const sent = [];
  for (let i = 0; i < keystrokes; i += 1) {
    sent.push(Date.now());
    execFileSync("xdotool", ["key", String.fromCharCode(97 + (i % 26))]);
    await new Promise((resolve) => setTimeout(resolve, pauseMs));
  }
  const shown = await eventually(
    "every key on screen",
    async () => {
      const result = await app.run("return window.__keysShown;");
      return result.value.length >= keystrokes && result.value;
    },
    60000,
  );
  const sorted = sent.map((at, i) => shown[i] - at).sort((a, b) => a - b);
  return { p50: percentile(sorted, 50), p95: percentile(sorted, 95), max: sorted.at(-1), n: sorted.length };
}

const variables = signals.map((alias, i) => ({
  id: `graph-${i}`,
  name: alias,
  alias,
  area: i < 3 ? "overview" : "perRow",
  color: "#38bdf8",
  visible: true,
}));
const app = await launch({
  prepare: (dirs) => writeProject(dirs, { source: { kind: "sim" }, variables }),
});
try {
  await openVariablesDialog(app);
  await expandConnector(app);
  await retype(await find(app, field("Rate")), "20", { enter: true });
  await click(app, By.css("button[aria-label='Live messages']"));
  await installProbe(app);
  const name = (await app.driver.findElements(dialogTitled("Display name")))[0];

  // The floor: a bare field outside the page's components, on the same way from the keyboard to the screen.
  await app.run(`const field = document.createElement("input"); field.id = "bare-field";
    field.style = "position: fixed; top: 0; left: 0; z-index: 100"; document.body.append(field);`);
  const floor = await typeAndMeasure(app, await find(app, By.id("bare-field")));
  await app.run(`document.getElementById("bare-field").remove();`);
  const idle = await typeAndMeasure(app, name);
  await click(app, titled("Start streaming live data"));
  await find(app, withText("LIVE · 20 ms", "span"));
  await eventually(
    "the stream",
    async () => (await app.driver.findElements(By.css("[data-testid=live-messages-log] > div"))).length > 20,
  );
  const streaming = await typeAndMeasure(app, name);
  await click(app, titled("Stop streaming live data"));

  const line = (label, f) =>
    `${label}: p50 ${f.p50.toFixed(1)} ms, p95 ${f.p95.toFixed(1)} ms, max ${f.max.toFixed(1)} ms (${f.n} keystrokes)`;
  console.log("Keystroke to screen in the variables dialog (goal: within 50 ms while streaming at 20 ms)");
  console.log(`  ${line("bare field, no components (floor)", floor)}`);
  console.log(`  ${line("stream stopped (baseline)", idle)}`);
  console.log(`  ${line("streaming 7 signals at 20 ms", streaming)}`);
  console.log(`  p95 ratio streaming / stopped: ${(streaming.p95 / idle.p95).toFixed(2)}`);
} finally {
  await app.stop();
}
