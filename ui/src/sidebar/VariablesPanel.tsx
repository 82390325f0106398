import { useEffect, useRef, useState } from "react";
import type { Trace } from "../api/types";
import { useVariableLevels } from "../chart/useVariableLevels";
import { ChevronIcon } from "../controls/icons";
import { IconButton } from "../dialog/IconButton";
import { useSettings } from "../stores/settings";
import { SlidersIcon } from "./panelIcons";
import { useVariablePatch } from "../variables/useVariablePatch";
import { VariablesDialog } from "../variables/VariablesDialog";
import { VariablesPanelRow } from "./VariablesPanelRow";

/** The current trace's graph variables with quick toggles, and the way into the variables dialog. */
export function VariablesPanel({ trace }: { trace: Trace }) {
  const levels = useVariableLevels(trace.id, trace.variables);
  const loaded = useSettings((state) => state.loaded);
  const lastConfigTraceId = useSettings((state) => state.lastConfigTraceId);
  const setLastConfigTraceId = useSettings((state) => state.setLastConfigTraceId);
  const patch = useVariablePatch(trace);
  const [unfolded, setUnfolded] = useState(true);
  const [dialogOpen, setDialogOpen] = useState(false);

  // The dialog that was open when the program closed opens again for its trace: once the
  // settings are loaded and whenever a trace becomes the panel's. Not when the stored id comes
  // back later, as it does when saving the close failed: the user's close stands.
  const reopenCheckedFor = useRef<string | null>(null);
  useEffect(() => {
    if (!loaded || reopenCheckedFor.current === trace.id) return;
    reopenCheckedFor.current = trace.id;
    if (lastConfigTraceId === trace.id) setDialogOpen(true);
  }, [loaded, lastConfigTraceId, trace.id]);

  // While open, the remembered id follows the current trace.
  useEffect(() => {
    if (dialogOpen) void setLastConfigTraceId(trace.id);
  }, [dialogOpen, trace.id, setLastConfigTraceId]);

  const close = () => {
    setDialogOpen(false);
    void setLastConfigTraceId(null);
  };

  return (
    <section className="flex flex-col border-t border-edge">
      <div className="flex items-center gap-1 px-2 py-1.5">
        <button
          type="button"
          className="flex flex-1 items-center gap-1.5 text-[11px] font-semibold tracking-wide text-ink-soft uppercase"
          aria-expanded={unfolded}
          onClick={() => setUnfolded(!unfolded)}
        >
          <ChevronIcon open={unfolded} />
          Variables
        </button>
        <IconButton
          className="btn-ghost !p-1"
          title="Configure variables (add / remove / clone / measure / unit / color)"
          onClick={() => setDialogOpen(true)}
        >
          <SlidersIcon />
        </IconButton>
      </div>
      {unfolded && (
        <ul className="max-h-72 overflow-auto pb-1">
          {trace.variables.map((variable, i) => (
            <VariablesPanelRow key={variable.id} variable={variable} level={levels[i]} patch={patch} />
          ))}
        </ul>
      )}
      <VariablesDialog trace={trace} open={dialogOpen} onClose={close} />
    </section>
  );
}
