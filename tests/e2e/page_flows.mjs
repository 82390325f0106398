// Page-side steps shared by the window tests and the window benchmark: they run
// inside the page through the stores and the command layer.
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

export const simSignals = [
  "reactor_temp",
  "flow_rate",
  "pressure",
  "vibration",
  "speed",
  "pump_running",
  "alarm_active",
];

export async function inPage(app, body, ...args) {
  const result = await app.run(`const kqx = window.__korvanqx; ${body}`, ...args);
  if (!result.ok) throw new Error(`page script failed: ${JSON.stringify(result.error)}`);
  return result.value;
}

export async function waitFor(what, check, timeoutMs = 20000, everyMs = 100) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, everyMs));
  }
}

/**
 * Creates a project through the projects store and gives its simulator trace one
 * graph variable per signal, aliased to the signal's id. `extraSignals` copies of
 * the first signal are added to the source; `rateMs` sets its poll period.
 */
export async function createSimProject(app, { name = "Plant", rateMs = 100, extraSignals = 0 } = {}) {
  return inPage(
    app,
    `const [name, rateMs, extraSignals] = args;
     const projects = kqx.useProjects.getState();
     await projects.create(name);
     const traceId = kqx.useProjects.getState().selectedTraceId;
     await kqx.useProjects.getState().updateCurrent((project) => ({
       ...project,
       traces: project.traces.map((trace) => {
         if (trace.id !== traceId) return trace;
         const sim = trace.source.sim;
         const extra = Array.from({ length: extraSignals }, (_, i) => ({ ...sim.variables[0], id: "extra_" + i, name: "Extra " + i }));
         const signals = [...sim.variables, ...extra];
         const variables = signals.map((signal) => ({
           id: crypto.randomUUID(), name: signal.name, alias: signal.id, area: "overview",
           unit: null, measureId: null, color: signal.color, visible: true,
         }));
         return { ...trace, source: { ...trace.source, sim: { ...sim, rateMs, variables: signals } }, variables };
       }),
     }));
     const state = kqx.useProjects.getState();
     if (state.error) throw state.error;
     return { projectId: state.current.id, traceId };`,
    name,
    rateMs,
    extraSignals,
  );
}

export async function startCurrentTrace(app) {
  return inPage(
    app,
    `const { current, selectedTraceId } = kqx.useProjects.getState();
     const trace = current.traces.find((t) => t.id === selectedTraceId);
     await kqx.streamControl.start(current, trace);
     return trace.id;`,
  );
}

export const traceDataFile = (app, traceId) => path.join(app.dirs.dataDir, "trace-data", `${traceId}.json`);

export function readTraceFile(file) {
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : null;
}

export const readTraceData = (app, traceId) => readTraceFile(traceDataFile(app, traceId));

/**
 * Waits for `count` saves of a live trace's recording file and returns the newest point's
 * time each one holds: a save shows as a file that holds newer points than the one before.
 */
export async function savesOf(file, count) {
  const saves = [];
  while (saves.length < count) {
    const previous = saves.at(-1) ?? null;
    const lastTs = await waitFor(
      saves.length === 0 ? "the first autosave" : "the next autosave",
      () => {
        const saved = readTraceFile(file)?.lastTs ?? null;
        return saved !== previous && saved;
      },
      15000,
    );
    saves.push(lastTs);
  }
  return saves;
}
