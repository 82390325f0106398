import type { ReactNode } from "react";
import { MaxIcon, MinIcon, RulerIcon } from "../controls/icons";
import { IconTextInput } from "./IconTextInput";
import type { UnitRow } from "./measureList";

const fields: { key: keyof UnitRow; icon: ReactNode; label: string; placeholder: string }[] = [
  { key: "unit", icon: <RulerIcon size={13} />, label: "Unit", placeholder: "e.g. °C" },
  { key: "min", icon: <MinIcon size={13} />, label: "Min of unit", placeholder: "auto" },
  { key: "max", icon: <MaxIcon size={13} />, label: "Max of unit", placeholder: "auto" },
];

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
      {fields.map(({ key, icon, label, placeholder }) => (
        <IconTextInput
          key={key}
          icon={icon}
          label={`${label} ${index + 1}`}
          placeholder={placeholder}
          value={row[key]}
          onChange={(text) => onChange({ [key]: text })}
        />
      ))}
      <button
        type="button"
        className="btn-ghost justify-center !px-0"
        title="Remove unit"
        aria-label="Remove unit"
        disabled={!removable}
        onClick={onRemove}
      >
        ×
      </button>
    </>
  );
}
