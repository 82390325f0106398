import type { Trace } from "../api/types";
import { PlusIcon } from "../controls/icons";
import { DialogHeader } from "../dialog/DialogHeader";
import { ResizableDialogBox } from "../dialog/ResizableDialogBox";
import { useMeasures } from "../stores/measures";
import { useProjects } from "../stores/projects";
import { ConnectorForm } from "./ConnectorForm";
import { GridLinesInput } from "./GridLinesInput";
import { editTrace } from "./traceEdits";
import { useVariablePatch } from "./useVariablePatch";
import { variableColumns, VariableEntry } from "./VariableEntry";

interface VariablesDialogProps {
  trace: Trace;
  open: boolean;
  onClose: () => void;
}

const minWidth = 760;
const minHeight = 480;
const initialSize = { height: "min(80vh, 640px)", width: "min(100%, 768px)" };
const columnHeaders = ["", "Name", "Measure", "Unit", "Area", "", ""];

/** Where one trace is configured: its source, its grid lines and its graph variables. Every edit is saved at once. */
export function VariablesDialog({ trace, open, onClose }: VariablesDialogProps) {
  const measures = useMeasures((state) => state.measures);
  const updateCurrent = useProjects((state) => state.updateCurrent);
  const addVariable = useProjects((state) => state.addVariable);
  const patch = useVariablePatch(trace);
  return (
    <ResizableDialogBox
      label="Variables"
      open={open}
      minWidth={minWidth}
      minHeight={minHeight}
      initialSize={initialSize}
      // Not clipped to the rounded corners, which nothing inside reaches: the web view composites
      // a scroller under a rounded clip through a slow path on every frame, and the body's
      // scroller covers most of the box.
      className="flex-col overflow-visible"
    >
      <DialogHeader title="Variables" onClose={onClose}>
        <span className="min-w-0 truncate text-xs text-ink-faint">{trace.name}</span>
      </DialogHeader>
      {/* One scroller for the whole body: a tall connector never squeezes the variable list, and
          header and footer stay in view. */}
      <div className="min-h-0 flex-1 overflow-y-auto">
        <ConnectorForm trace={trace} />
        <div className="flex items-center gap-3 border-b border-edge px-4 py-2 text-xs">
          <label id="grid-lines-label" htmlFor="grid-lines" className="shrink-0 text-ink-soft">
            Grid lines
          </label>
          <span className="min-w-0 flex-1 truncate text-ink-faint">
            normal graph: horizontal lines between min and max (empty = auto)
          </span>
          <div className="w-24">
            <GridLinesInput
              id="grid-lines"
              value={trace.gridLines}
              onCommit={(gridLines) => updateCurrent(editTrace(trace.id, (latest) => ({ ...latest, gridLines })))}
            />
          </div>
        </div>
        <div className="px-4">
          <div
            className="sticky top-0 z-10 grid gap-2 bg-panel py-1.5 text-[10px] font-semibold tracking-wide text-ink-faint uppercase"
            style={{ gridTemplateColumns: variableColumns }}
          >
            {columnHeaders.map((header, index) => (
              <span key={index} title={header === "Area" ? "Graph area" : undefined}>
                {header}
              </span>
            ))}
          </div>
          {trace.variables.length === 0 ? (
            <p className="py-6 text-center text-xs text-ink-faint">No variables — add one below.</p>
          ) : (
            trace.variables.map((variable) => (
              <VariableEntry
                key={variable.id}
                traceId={trace.id}
                variable={variable}
                measures={measures}
                patch={patch}
              />
            ))
          )}
        </div>
      </div>
      <div className="flex items-center border-t border-edge px-4 py-2">
        <button type="button" className="btn-ghost" onClick={() => void addVariable(trace.id)}>
          <PlusIcon /> Add variable
        </button>
      </div>
    </ResizableDialogBox>
  );
}
