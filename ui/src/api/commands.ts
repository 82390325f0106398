// The page's only road to the core: one method per command. Every rejection
// reaches callers as a plain error text.
import { Channel, dialog, invoke } from "../shell";
import type {
  AppInfo,
  AppSettings,
  DataEvent,
  Measure,
  MeasureDraft,
  OpcUaNodeInfo,
  Project,
  ProjectSummary,
  TcpPreviewLine,
  TraceData,
  TraceFile,
  UpdateStatus,
} from "./types";

const appErrorKinds = ["Io", "Json", "Other"];

/** The text of a rejection: the core's one-key error object or the shell's own text. */
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason !== null && typeof reason === "object") {
    const keys = Object.keys(reason);
    if (keys.length === 1 && appErrorKinds.includes(keys[0])) {
      return String((reason as Record<string, unknown>)[keys[0]]);
    }
  }
  return String(reason);
}

async function call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return await invoke<T>(command, args);
  } catch (reason) {
    throw errorText(reason);
  }
}

function channelTo<T>(onMessage: (message: T) => void): Channel<T> {
  const channel = new Channel<T>();
  channel.onmessage = (message) => onMessage(message);
  return channel;
}

export const commandApi = {
  listProjects: () => call<ProjectSummary[]>("list_projects"),
  createProject: (name: string, description?: string | null) =>
    call<Project>("create_project", { name, description: description ?? null }),
  loadProject: (id: string) => call<Project>("load_project", { id }),
  saveProject: (project: Project) => call<Project>("save_project", { project }),
  addTrace: (projectId: string) => call<Project>("add_trace", { projectId }),
  deleteProject: (id: string) => call<null>("delete_project", { id }),
  listMeasures: () => call<Measure[]>("list_measures"),
  createMeasure: (draft: MeasureDraft) => call<Measure>("create_measure", { draft }),
  updateMeasure: (measure: Measure) => call<Measure>("update_measure", { measure }),
  deleteMeasure: (id: string) => call<null>("delete_measure", { id }),
  startStream: (projectId: string, traceId: string, onMessage: (message: DataEvent) => void) =>
    call<null>("start_stream", { projectId, traceId, channel: channelTo(onMessage) }),
  stopStream: (traceId: string) => call<null>("stop_stream", { traceId }),
  saveTraceData: (traceId: string, data: TraceData) => call<null>("save_trace_data", { traceId, data }),
  loadTraceData: (traceId: string) => call<TraceData | null>("load_trace_data", { traceId }),
  deleteTraceData: (traceId: string) => call<null>("delete_trace_data", { traceId }),
  exportTraceFile: (path: string, file: TraceFile) => call<null>("export_trace_file", { path, file }),
  importTraceFile: (path: string) => call<TraceFile>("import_trace_file", { path }),
  exitApp: () => call<null>("exit_app"),
  getAppInfo: () => call<AppInfo>("get_app_info"),
  getSettings: () => call<AppSettings>("get_settings"),
  saveSettings: (settings: AppSettings) => call<AppSettings>("save_settings", { settings }),
  checkForUpdates: () => call<UpdateStatus>("check_for_updates"),
  browseOpcUaNodes: (endpoint: string, parentNodeId: string) =>
    call<OpcUaNodeInfo[]>("browse_opcua_nodes", { endpoint, parentNodeId }),
  previewTcpTelegrams: (
    sessionId: string,
    host: string,
    port: number,
    timeoutMs: number,
    onLine: (line: TcpPreviewLine) => void,
  ) => call<null>("preview_tcp_telegrams", { sessionId, host, port, timeoutMs, channel: channelTo(onLine) }),
  stopTcpPreview: (sessionId: string) => call<null>("stop_tcp_preview", { sessionId }),
};

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenFileOptions {
  multiple?: boolean;
  filters?: FileFilter[];
}

export interface SaveFileOptions {
  defaultPath?: string;
  filters?: FileFilter[];
}

/** The chosen path (or paths when several may be chosen); null when cancelled. */
export function openFileDialog(options: OpenFileOptions): Promise<string | string[] | null> {
  return dialog.open(options);
}

/** The chosen path; null when cancelled. */
export function saveFileDialog(options: SaveFileOptions): Promise<string | null> {
  return dialog.save(options);
}
