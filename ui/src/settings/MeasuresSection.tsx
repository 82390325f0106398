import { useMemo, useState } from "react";
import type { MeasureUnit } from "../api/types";
import { useMeasures } from "../stores/measures";
import { MeasureEditor } from "./MeasureEditor";
import { sortedMeasures } from "./measureList";
import { MeasureRow } from "./MeasureRow";
import { useRevealOnRequest } from "./useRevealOnRequest";

/** Which editor is open: none, a new measure's, or the listed measure's with this id. */
type OpenEditor = { kind: "none" } | { kind: "new" } | { kind: "existing"; id: string };

const noEditor: OpenEditor = { kind: "none" };

/**
 * The measures shared by all projects, with the editor in place of the row being edited.
 * A refused action's reason stands under the list, which is often longer than the dialog,
 * so each refusal scrolls it into view.
 */
export function MeasuresSection() {
  const measures = useMeasures((state) => state.measures);
  const error = useMeasures((state) => state.error);
  const initialized = useMeasures((state) => state.initialized);
  const [editor, setEditor] = useState<OpenEditor>(noEditor);
  const sorted = useMemo(() => sortedMeasures(measures), [measures]);
  const refusal = useRevealOnRequest<HTMLParagraphElement>();
  const close = () => setEditor(noEditor);

  const saveNew = async (name: string, units: MeasureUnit[]) => {
    if (await useMeasures.getState().create({ name, units })) close();
    else refusal.reveal();
  };
  const saveExisting = async (id: string, name: string, units: MeasureUnit[]) => {
    const listed = useMeasures.getState().measures.find((measure) => measure.id === id);
    if (!listed) return;
    if (await useMeasures.getState().update({ id, name, builtin: listed.builtin, units })) close();
    else refusal.reveal();
  };
  const remove = async (id: string) => {
    if (!(await useMeasures.getState().remove(id))) refusal.reveal();
  };

  return (
    <div className="flex min-h-0 flex-1 flex-col gap-3">
      <div className="flex items-center gap-2 px-4">
        <span className="text-xs text-ink-dim">App-level unit classes shared by all projects</span>
        <span className="flex-1" />
        {editor.kind === "none" && (
          <button type="button" className="btn-ghost" onClick={() => setEditor({ kind: "new" })}>
            + Add
          </button>
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-4 pb-3">
        {editor.kind === "new" && <MeasureEditor target={null} onSave={saveNew} onCancel={close} />}
        {initialized && measures.length === 0 && editor.kind === "none" && (
          <p className="text-xs text-ink-faint">No measures yet. Add one above.</p>
        )}
        <ul className="mt-1 space-y-1">
          {sorted.map((measure) =>
            editor.kind === "existing" && editor.id === measure.id ? (
              <li key={measure.id}>
                <MeasureEditor
                  target={measure}
                  onSave={(name, units) => saveExisting(measure.id, name, units)}
                  onCancel={close}
                />
              </li>
            ) : (
              <MeasureRow
                key={measure.id}
                measure={measure}
                onEdit={() => setEditor({ kind: "existing", id: measure.id })}
                onDelete={() => void remove(measure.id)}
              />
            ),
          )}
        </ul>
        {error !== null && (
          <p ref={refusal.ref} className="mt-2 scroll-mb-3 text-xs text-rose-400">
            {error}
          </p>
        )}
      </div>
    </div>
  );
}
