// Export of a trace's recording to a trace file, and import of one into a trace.
import { commandApi, errorText, openFileDialog, saveFileDialog } from "../api/commands";
import type { Trace, TraceFile } from "../api/types";
import { dialog } from "../shell";
import { useProjects, withTrace } from "../stores/projects";
import { useSessions } from "../stores/sessions";
import { sessionVariablesOf } from "../stream/sessionVariables";
import { buildTraceFile } from "../stream/snapshots";
import { abandonStream } from "../stream/streamControl";
import { sourceRateMs, sourceWindowSecs } from "../stream/sourceTiming";

const traceFileFilters = [{ name: "KorvanQX trace", extensions: ["trc"] }];

// Characters that no file system of a colleague's machine takes in a name.
const unsafeInFileName = /[\\/:*?"<>|]/g;

/** The proposed file name without extension: the trace's name made safe, "trace" when nothing is left. */
export function exportBaseName(traceName: string): string {
  return traceName.replace(unsafeInFileName, "_").trim() || "trace";
}

// Shown by the shell as a native message; the flows go on without waiting for it.
function inform(text: string): void {
  dialog.message(text).catch(() => {});
}

export async function exportGraphData(trace: Trace): Promise<void> {
  try {
    const path = await saveFileDialog({ defaultPath: `${exportBaseName(trace.name)}.trc`, filters: traceFileFilters });
    if (!path) return;
    const file = await buildTraceFile(trace);
    if (!file) {
      inform("No graph data to export for this trace.");
      return;
    }
    await commandApi.exportTraceFile(path, file);
  } catch (reason) {
    inform(`Export failed: ${errorText(reason)}`);
  }
}

/** Replaces the trace's graph variables and recording with the file's; rejects when saving the recording fails. */
export async function applyImport(trace: Trace, file: TraceFile): Promise<void> {
  await abandonStream(trace.id);
  useSessions
    .getState()
    .restoreSession(
      trace.id,
      sessionVariablesOf(file.variables),
      sourceRateMs(trace.source),
      sourceWindowSecs(trace.source) * 1000,
      file.data,
    );
  // A failed project save is the projects store's to show; the recording is saved regardless.
  await useProjects
    .getState()
    .updateCurrent((project) => withTrace(project, trace.id, (kept) => ({ ...kept, variables: file.variables })));
  await commandApi.saveTraceData(trace.id, file.data);
}

export async function importGraphData(trace: Trace): Promise<void> {
  try {
    const chosen = await openFileDialog({ multiple: false, filters: traceFileFilters });
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (!path) return;
    const question = `Import graph data into "${trace.name}"? This replaces its current variables and data.`;
    if ((await dialog.ask(question)) !== true) return;
    await applyImport(trace, await commandApi.importTraceFile(path));
  } catch (reason) {
    inform(`Import failed: ${errorText(reason)}`);
  }
}
