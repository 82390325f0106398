import { type ConfigKey, selectedConfig } from "../api/sourceSelection";
import type { OpcUaConfig, S7Config, SourceConfig, TcpConfig, Trace } from "../api/types";
import { Dropdown } from "../controls/Dropdown";
import { useProjects } from "../stores/projects";
import { CommitInput } from "./CommitInput";
import { LabeledField } from "./LabeledField";
import { integerEntry, textEntry } from "./entryReading";
import { readModeOptions } from "./sourceKinds";
import { editSource } from "./traceEdits";

const byteMax = 255;
const portMax = 65535;

/** The connection settings of the trace's source kind; the simulator has none. */
export function ConnectionFields({ trace }: { trace: Trace }) {
  const updateCurrent = useProjects((state) => state.updateCurrent);
  const { kind, config } = selectedConfig(trace.source);
  const write = <K extends Exclude<ConfigKey, "sim">>(key: K, fields: Partial<SourceConfig[K]>) =>
    updateCurrent(editSource(trace.id, (latest) => ({ ...latest, [key]: { ...latest[key], ...fields } })));
  const tcp = (fields: Partial<TcpConfig>) => write("tcp", fields);
  const s7 = (fields: Partial<S7Config>) => write("s7", fields);
  const opcua = (fields: Partial<OpcUaConfig>) => write("opcua", fields);
  const number = { type: "number" as const, style: { width: 80 } };

  // Each kind's row has its own key: a field in the place of another kind's (Rack where Port
  // was) is a new input, never the old one with its typed text and its saves still to answer.
  switch (kind) {
    case "sim":
      return null;
    case "tcp":
      return (
        <div key="tcp" className="flex flex-wrap items-center gap-3">
          <LabeledField label="Host">
            <CommitInput value={config.host} style={{ width: 176 }} read={textEntry} write={(host) => tcp({ host })} />
          </LabeledField>
          <LabeledField label="Port">
            <CommitInput
              {...number}
              min={1}
              value={config.port}
              read={integerEntry(1, portMax)}
              write={(port) => tcp({ port })}
            />
          </LabeledField>
          <LabeledField label="Timeout" unit="ms" title="Connect/read timeout">
            <CommitInput
              {...number}
              min={1}
              value={config.timeoutMs}
              read={integerEntry(1)}
              write={(timeoutMs) => tcp({ timeoutMs })}
            />
          </LabeledField>
        </div>
      );
    case "s7":
      return (
        <div key="s7" className="flex flex-wrap items-center gap-3">
          <LabeledField label="Host" title="IP address of the PLC (port 102 is fixed by the protocol)">
            <CommitInput value={config.host} style={{ width: 176 }} read={textEntry} write={(host) => s7({ host })} />
          </LabeledField>
          <LabeledField label="Rack" title="Rack number (0-based, CPU is usually rack 0)">
            <CommitInput
              {...number}
              min={0}
              value={config.rack}
              read={integerEntry(0, byteMax)}
              write={(rack) => s7({ rack })}
            />
          </LabeledField>
          <LabeledField label="Slot" title="Slot number (0-based, CPU is usually slot 1)">
            <CommitInput
              {...number}
              min={0}
              value={config.slot}
              read={integerEntry(0, byteMax)}
              write={(slot) => s7({ slot })}
            />
          </LabeledField>
          <LabeledField label="Timeout" unit="ms" title="Transport read/write timeout">
            <CommitInput
              {...number}
              min={1}
              value={config.timeoutMs}
              read={integerEntry(1)}
              write={(timeoutMs) => s7({ timeoutMs })}
            />
          </LabeledField>
        </div>
      );
    case "opcUa":
      return (
        <div key="opcUa" className="flex flex-wrap items-center gap-3">
          <LabeledField label="Endpoint" title={'Endpoint URL, e.g. "opc.tcp://192.168.0.10:4840/opcua"'}>
            <CommitInput
              value={config.endpoint}
              style={{ width: 288 }}
              className="font-mono"
              read={textEntry}
              write={(endpoint) => opcua({ endpoint })}
            />
          </LabeledField>
          <LabeledField
            label="Read mode"
            title="Poll: one batched Read call per cycle. Subscribe: the server pushes data changes (still sampled at the cycle rate)."
          >
            <Dropdown
              value={config.readMode}
              options={readModeOptions}
              onValue={(readMode) => void opcua({ readMode })}
            />
          </LabeledField>
        </div>
      );
  }
}
