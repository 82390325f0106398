// Edits of one trace of the open project, as changes for `updateCurrent`.
import { configKey } from "../api/sourceSelection";
import type { SourceConfig, SourceKind, Trace, Variable } from "../api/types";
import { withTrace, type ProjectChange } from "../stores/projects";

export const editTrace =
  (traceId: string, change: (trace: Trace) => Trace): ProjectChange =>
  (project) =>
    withTrace(project, traceId, change);

export const editSource = (traceId: string, change: (source: SourceConfig) => SourceConfig): ProjectChange =>
  editTrace(traceId, (trace) => ({ ...trace, source: change(trace.source) }));

export const editVariables = (traceId: string, change: (variables: Variable[]) => Variable[]): ProjectChange =>
  editTrace(traceId, (trace) => ({ ...trace, variables: change(trace.variables) }));

type TimingField = "rateMs" | "windowSecs";

/** Writes rate or window into the configuration of `kind`, the kind shown when the user entered it. */
export const editTiming = (traceId: string, kind: SourceKind, field: TimingField, value: number): ProjectChange =>
  editSource(traceId, (source) => {
    const key = configKey(kind);
    return { ...source, [key]: { ...source[key], [field]: value } };
  });
