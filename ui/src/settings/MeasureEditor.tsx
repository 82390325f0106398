import { useState, type FormEvent } from "react";
import type { Measure, MeasureUnit } from "../api/types";
import { CheckIcon, CloseIcon } from "../controls/icons";
import { emptyUnitRow, unitRowsOf, unitsOfRows, type UnitRow } from "./measureList";
import { UnitRowFields } from "./UnitRowFields";

/** Edits one measure in place: its name and its unit rows with optional bounds. */
export function MeasureEditor({
  target,
  onSave,
  onCancel,
}: {
  target: Measure | null;
  onSave: (name: string, units: MeasureUnit[]) => Promise<void>;
  onCancel: () => void;
}) {
  const [name, setName] = useState(target?.name ?? "");
  const [rows, setRows] = useState<UnitRow[]>(() => unitRowsOf(target));
  const [saving, setSaving] = useState(false);

  const changeRow = (index: number, change: Partial<UnitRow>) =>
    setRows((list) => list.map((row, i) => (i === index ? { ...row, ...change } : row)));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    const units = unitsOfRows(rows);
    if (units.length === 0) return;
    setSaving(true);
    try {
      await onSave(name.trim(), units);
    } finally {
      setSaving(false);
    }
  };

  return (
    <form
      className="flex flex-col gap-2 rounded border border-brand-dim/60 bg-surface/60 p-3"
      onSubmit={(event) => void submit(event)}
    >
      <div className="flex items-center gap-2">
        <input
          className="input w-40"
          placeholder="Measure name"
          value={name}
          autoFocus
          onChange={(event) => setName(event.target.value)}
        />
        <span className="text-xs text-ink-dim">{target ? "Editing" : "New measure"}</span>
        <span className="flex-1" />
        <button type="button" className="btn-stop !px-2" aria-label="Cancel" title="Cancel" onClick={onCancel}>
          <CloseIcon strokeWidth={2.5} />
        </button>
        <button type="submit" className="btn-start !px-2" aria-label="Save" title="Save" disabled={saving}>
          <CheckIcon />
        </button>
      </div>
      <div className="grid grid-cols-[1fr_80px_80px_28px] items-center gap-2">
        <span className="text-[11px] text-ink-faint">Unit</span>
        <span className="text-[11px] text-ink-faint">Min</span>
        <span className="text-[11px] text-ink-faint">Max</span>
        <span />
        {rows.map((row, index) => (
          <UnitRowFields
            key={index}
            row={row}
            index={index}
            removable={rows.length > 1}
            onChange={(change) => changeRow(index, change)}
            onRemove={() => setRows((list) => list.filter((_, i) => i !== index))}
          />
        ))}
      </div>
      <button
        type="button"
        className="btn-ghost self-start"
        onClick={() => setRows((list) => [...list, { ...emptyUnitRow }])}
      >
        + Add unit
      </button>
      <p className="text-[11px] text-ink-faint">
        Empty min/max means auto. When a unit has fixed bounds, the graph Y-axis is fixed to them for variables using
        that unit.
      </p>
    </form>
  );
}
