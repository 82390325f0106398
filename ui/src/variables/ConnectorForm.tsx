import { useState } from "react";
import { type ConfigKey, configKey, selectedConfig } from "../api/sourceSelection";
import type { SignalSpec, SourceConfig, SourceKind, Trace } from "../api/types";
import { Dropdown } from "../controls/Dropdown";
import { ActivityIcon, ChevronIcon, PlusIcon } from "../controls/icons";
import { LiveMessages } from "../messages/LiveMessages";
import { previewVariable } from "../preview/previewPaths";
import { TcpPreviewDialog } from "../preview/TcpPreviewDialog";
import { useProjects } from "../stores/projects";
import { useSessions } from "../stores/sessions";
import { useStreamControl } from "../stream/streamControl";
import { ConnectionFields } from "./ConnectionFields";
import { OpcUaVariableTable } from "./OpcUaVariableTable";
import { LabeledField } from "./LabeledField";
import { freshRowId, type RowEdit, rowLineage } from "./rowEdits";
import { S7VariableTable } from "./S7VariableTable";
import { sourceKindLabels, sourceKindOptions } from "./sourceKinds";
import { syncedGraphVariables } from "./syncGraphVariables";
import { TcpVariableTable } from "./TcpVariableTable";
import { TimingField } from "./TimingField";
import { editSource, editTrace } from "./traceEdits";

type SourceTableKey = Exclude<ConfigKey, "sim">;

// The simulator's signals are not source variables that graph variables map to.
const sourceVariablesOf = (source: SourceConfig, kind: SourceKind): SignalSpec[] =>
  kind === "sim" ? [] : source[configKey(kind)].variables;

/** The trace's data source: kind, timing, connection, source variables, and the live views of it. */
export function ConnectorForm({ trace }: { trace: Trace }) {
  const project = useProjects((state) => state.current);
  const updateCurrent = useProjects((state) => state.updateCurrent);
  const live = useSessions((state) => state.sessions[trace.id]?.live ?? false);
  const streamControl = useStreamControl();
  const [expanded, setExpanded] = useState(false);
  const [messagesShown, setMessagesShown] = useState(false);
  const [previewOpen, setPreviewOpen] = useState(false);
  const selection = selectedConfig(trace.source);
  const { kind } = selection;

  const editSourceVariables = <K extends SourceTableKey>(
    key: K,
    edit: RowEdit<SourceConfig[K]["variables"][number]>,
  ) => {
    const lineage = rowLineage<SourceConfig[K]["variables"][number]>(trace.id, key);
    return updateCurrent(
      editSource(trace.id, (latest) => ({
        ...latest,
        [key]: { ...latest[key], variables: lineage.apply(latest[key].variables, edit) },
      })),
    );
  };

  /** The rows of a source table as stored, with the identities they are drawn by. */
  const tableRows = <K extends SourceTableKey>(key: K, vars: SourceConfig[K]["variables"]) => ({
    vars,
    rowIds: rowLineage<SourceConfig[K]["variables"][number]>(trace.id, key).identify(vars),
    onChange: (edit: RowEdit<SourceConfig[K]["variables"][number]>) => editSourceVariables(key, edit),
  });

  const addPreviewVariable = (path: string) =>
    void editSourceVariables("tcp", {
      kind: "append",
      row: freshRowId(),
      newRow: (variables) => previewVariable(path, variables),
    });

  // The rows are read when the change is applied: table edits made before the click
  // may still be saving, and the list on screen is the one they leave.
  const syncGraphVariables = () =>
    void updateCurrent(
      editTrace(trace.id, (latest) => ({
        ...latest,
        variables: syncedGraphVariables(latest.variables, sourceVariablesOf(latest.source, kind)),
      })),
    );

  const count = sourceVariablesOf(trace.source, kind).length;

  return (
    <section className="border-b border-edge">
      <button
        type="button"
        className="flex w-full items-center gap-2 px-4 py-2 text-left text-xs"
        aria-expanded={expanded}
        onClick={() => setExpanded(!expanded)}
      >
        <ChevronIcon open={expanded} />
        <span className="font-semibold text-ink-bright">Connector</span>
        <span className="text-ink-faint">{sourceKindLabels[kind]}</span>
      </button>
      {expanded && (
        <div className="flex flex-col gap-2 px-4 pb-3">
          <div className="flex flex-wrap items-center gap-3 text-xs text-ink-soft">
            <LabeledField label="Type">
              <Dropdown
                value={kind}
                options={sourceKindOptions}
                title="Communication source of this trace"
                className="w-32"
                onValue={(next: SourceKind) =>
                  void updateCurrent(editSource(trace.id, (latest) => ({ ...latest, kind: next })))
                }
              />
            </LabeledField>
            <TimingField
              label="Rate"
              unit="ms"
              title="Milliseconds between sample batches (simulation/TCP) or read cycles (S7/OPC UA)"
              trace={trace}
              field="rateMs"
            />
            <TimingField
              label="Window"
              unit="s"
              title="Rolling window the graph keeps"
              trace={trace}
              field="windowSecs"
            />
            <button
              type="button"
              aria-label="Live messages"
              className={`ml-auto !p-1.5 ${kind !== "tcp" && messagesShown ? "btn-active" : "btn-ghost"}`}
              title={
                kind === "tcp"
                  ? "Connect to the device and show the raw telegrams, to learn the dot paths for the variables"
                  : "Show the live messages streamed from this connector"
              }
              onClick={() => (kind === "tcp" ? setPreviewOpen(true) : setMessagesShown(!messagesShown))}
            >
              <ActivityIcon />
            </button>
          </div>
          <ConnectionFields trace={trace} />
          {kind !== "sim" && (
            <>
              {selection.kind === "tcp" && <TcpVariableTable {...tableRows("tcp", selection.config.variables)} />}
              {selection.kind === "s7" && <S7VariableTable {...tableRows("s7", selection.config.variables)} />}
              {selection.kind === "opcUa" && (
                <OpcUaVariableTable
                  {...tableRows("opcua", selection.config.variables)}
                  endpoint={selection.config.endpoint}
                />
              )}
              <div className="flex items-center gap-3 text-xs">
                <button
                  type="button"
                  className="btn-ghost"
                  title="Create a graph variable for every source variable that has none yet"
                  onClick={syncGraphVariables}
                >
                  <PlusIcon /> Sync graph variables
                </button>
                <span className="text-ink-faint">
                  {`${count} source variable${count === 1 ? "" : "s"} — synced ones map alias = id below`}
                </span>
              </div>
            </>
          )}
          {messagesShown && (
            <LiveMessages
              trace={trace}
              live={live}
              canStart={project !== null}
              onStart={() => project && void streamControl.start(project, trace)}
              onStop={() => void streamControl.stop(trace.id)}
            />
          )}
          {previewOpen && selection.kind === "tcp" && (
            <TcpPreviewDialog
              host={selection.config.host}
              port={selection.config.port}
              timeoutMs={selection.config.timeoutMs}
              onClose={() => setPreviewOpen(false)}
              onAdd={addPreviewVariable}
            />
          )}
        </div>
      )}
    </section>
  );
}
