import type { ReactNode } from "react";

/** A text field with a small glyph inside its left edge. */
export function IconTextInput({
  icon,
  value,
  placeholder,
  label,
  onChange,
}: {
  icon: ReactNode;
  value: string;
  placeholder: string;
  label: string;
  onChange: (text: string) => void;
}) {
  return (
    <label className="relative block">
      <span className="pointer-events-none absolute top-1/2 left-2 -translate-y-1/2 text-ink-faint">{icon}</span>
      <input
        className="input w-full !pl-7"
        aria-label={label}
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}
