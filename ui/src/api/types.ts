// Records exchanged with the core, in their JSON form.

export interface ProjectSummary {
  id: string;
  name: string;
  description: string | null;
  traceCount: number;
  updatedAt: number;
}

export interface Project {
  id: string;
  name: string;
  description?: string | null;
  traces: Trace[];
  createdAt: number;
  updatedAt: number;
}

export interface Trace {
  id: string;
  name: string;
  source: SourceConfig;
  variables: Variable[];
  gridLines?: number | null;
}

export type ChartArea = "overview" | "perRow";

export interface Variable {
  id: string;
  name: string;
  alias?: string | null;
  area: ChartArea;
  unit?: string | null;
  measureId?: string | null;
  color: string;
  visible: boolean;
  minOverride?: number | null;
  maxOverride?: number | null;
  gridLines?: number | null;
  warnThreshold?: number | null;
  critThreshold?: number | null;
}

export type SourceKind = "sim" | "tcp" | "s7" | "opcUa";

export interface SignalSpec {
  id: string;
  name: string;
  measureId?: string | null;
  color: string;
}

export type Pattern = { kind: "sine" | "noisySine" | "randomWalk" | "sawtooth" | "step" | "boolean" } & Record<
  string,
  unknown
>;

export interface SimVariableSpec extends SignalSpec {
  pattern: Pattern;
}

export interface TcpVariableSpec extends SignalSpec {
  jsonPath: string;
}

export type S7DataType = "bool" | "byte" | "word" | "dWord" | "int" | "dInt" | "real";

export interface S7VariableSpec extends SignalSpec {
  db: number;
  offset: number;
  bit: number;
  dataType: S7DataType;
}

export interface OpcUaVariableSpec extends SignalSpec {
  nodeId: string;
}

export interface SimConfig {
  rateMs: number;
  windowSecs: number;
  variables: SimVariableSpec[];
}

export interface TcpConfig {
  host: string;
  port: number;
  rateMs: number;
  windowSecs: number;
  timeoutMs: number;
  variables: TcpVariableSpec[];
}

export interface S7Config {
  host: string;
  rack: number;
  slot: number;
  rateMs: number;
  windowSecs: number;
  timeoutMs: number;
  variables: S7VariableSpec[];
}

export interface OpcUaConfig {
  endpoint: string;
  readMode: "poll" | "subscribe";
  rateMs: number;
  windowSecs: number;
  variables: OpcUaVariableSpec[];
}

export interface SourceConfig {
  kind: SourceKind;
  sim: SimConfig;
  tcp: TcpConfig;
  s7: S7Config;
  opcua: OpcUaConfig;
}

export interface MeasureUnit {
  unit: string;
  /** Value-axis limits; left out when automatic. */
  min?: number | null;
  max?: number | null;
}

export interface Measure {
  id: string;
  name: string;
  builtin: boolean;
  units: MeasureUnit[];
}

export interface MeasureDraft {
  name: string;
  units: MeasureUnit[];
}

export interface AppSettings {
  autoFoldProjects: boolean;
  retainOpcUaLocation: boolean;
  accent: string;
  customAccent: string;
  sidebarVisible: boolean;
  lastProjectId: string | null;
  lastTraceId: string | null;
  lastConfigTraceId: string | null;
}

/** [timestamp in ms, value]; a non-finite sample arrives as null. */
export type Point = [number, number | null];

export interface TraceData {
  lastTs: number | null;
  refA: number | null;
  refB: number | null;
  buffers: Record<string, Point[]>;
}

export interface TraceFile {
  version: number;
  name: string;
  exportedAt: number;
  variables: Variable[];
  data: TraceData;
}

export interface VariableMeta {
  id: string;
  name: string;
  measureId: string | null;
  color: string;
}

export interface Sample {
  variableId: string;
  value: number | null;
}

export interface DataBatch {
  timestamp: number;
  samples: Sample[];
}

export type DataEvent =
  | { event: "metadata"; variables: VariableMeta[] }
  | ({ event: "batch" } & DataBatch)
  | { event: "stopped" }
  | { event: "error"; message: string };

export interface TcpPreviewLine {
  ts: number;
  text: string;
  validJson: boolean;
}

export interface OpcUaNodeInfo {
  nodeId: string;
  browseName: string;
  displayName: string;
  nodeClass: string;
  dataType: string | null;
  hasChildren: boolean;
}

export interface AppInfo {
  name: string;
  version: string;
  identifier: string;
  commit: string;
}

export interface UpdateStatus {
  currentVersion: string;
  latestVersion: string | null;
  updateAvailable: boolean;
  releaseName: string | null;
  notes: string | null;
  releaseUrl: string | null;
  downloadUrl: string | null;
  error: string | null;
}
