import type { Trace } from "../api/types";
import { useProjects } from "../stores/projects";
import { sourceRateMs, sourceWindowSecs } from "../stream/sourceTiming";
import { CommitInput } from "./CommitInput";
import { LabeledField } from "./LabeledField";
import { integerEntry } from "./entryReading";
import { editTiming } from "./traceEdits";

const positiveEntry = integerEntry(1);

interface TimingFieldProps {
  label: string;
  unit: string;
  title: string;
  trace: Trace;
  field: "rateMs" | "windowSecs";
}

/** Rate or Window of the configuration the trace's kind selects: a whole number of at least 1. */
export function TimingField({ label, unit, title, trace, field }: TimingFieldProps) {
  const updateCurrent = useProjects((state) => state.updateCurrent);
  // The configuration shown, also when a change of the kind is still being saved.
  const kind = trace.source.kind;
  const value = field === "rateMs" ? sourceRateMs(trace.source) : sourceWindowSecs(trace.source);
  return (
    <LabeledField label={label} unit={unit} title={title}>
      <CommitInput
        type="number"
        min={1}
        style={{ width: 80 }}
        value={value}
        read={positiveEntry}
        write={(next) => updateCurrent(editTiming(trace.id, kind, field, next))}
      />
    </LabeledField>
  );
}
