import type { Measure } from "../api/types";
import { unitChipText } from "./measureList";

/** One listed measure with its unit chips; only the user's own measures can be deleted. */
export function MeasureRow({
  measure,
  onEdit,
  onDelete,
}: {
  measure: Measure;
  onEdit: () => void;
  onDelete: () => void;
}) {
  return (
    <li className="flex items-center gap-3 rounded border border-edge bg-surface/40 px-3 py-2">
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate text-sm text-ink-bright">{measure.name}</span>
          {measure.builtin && <span className="rounded bg-edge px-1.5 py-px text-[10px] text-ink-dim">standard</span>}
        </div>
        <div className="mt-1 flex flex-wrap gap-1">
          {measure.units.map((unit) => (
            <span key={unit.unit} className="rounded bg-panel px-1.5 py-px font-mono text-[11px] text-ink-soft">
              {unitChipText(unit)}
            </span>
          ))}
        </div>
      </div>
      <button type="button" className="btn-ghost" onClick={onEdit}>
        Edit
      </button>
      {!measure.builtin && (
        <button
          type="button"
          className="btn-ghost !text-rose-400"
          title="Delete this custom measure"
          onClick={onDelete}
        >
          Delete
        </button>
      )}
    </li>
  );
}
