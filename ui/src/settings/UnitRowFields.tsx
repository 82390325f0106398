import { MaxIcon, MinIcon, RulerIcon } from "../controls/icons";
import { IconField } from "./IconField";
import type { UnitRow } from "./measureList";

/** One unit row of the measure editor: unit, min, max and its remove button. */
export function UnitRowFields({
  row,
  index,
  removable,
  onChange,
  onRemove,
}: {
  row: UnitRow;
  index: number;
  removable: boolean;
  onChange: (change: Partial<UnitRow>) => void;
  onRemove: () => void;
}) {
  return (
    <>
      <IconField
        icon={<RulerIcon size={13} />}
        label={`Unit ${index + 1}`}
        placeholder="e.g. °C"
        value={row.unit}
        onChange={(unit) => onChange({ unit })}
      />
      <IconField
        icon={<MinIcon size={13} />}
        label={`Min of unit ${index + 1}`}
        placeholder="auto"
        value={row.min}
        onChange={(min) => onChange({ min })}
      />
      <IconField
        icon={<MaxIcon size={13} />}
        label={`Max of unit ${index + 1}`}
        placeholder="auto"
        value={row.max}
        onChange={(max) => onChange({ max })}
      />
      <button type="button" className="btn-ghost !px-0 justify-center" title="Remove unit" aria-label="Remove unit" disabled={!removable} onClick={onRemove}>
        ×
      </button>
    </>
  );
}
