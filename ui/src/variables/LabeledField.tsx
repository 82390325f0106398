import type { ReactNode } from "react";

/** A connector field: its name, the control, and the unit after it. */
export function LabeledField({
  label,
  title,
  unit,
  children,
}: {
  label: string;
  title?: string;
  unit?: string;
  children: ReactNode;
}) {
  return (
    <label className="flex items-center gap-1.5 text-xs text-ink-soft" title={title}>
      <span>{label}</span>
      {children}
      {unit && <span className="text-ink-faint">{unit}</span>}
    </label>
  );
}
