import type { ReactNode } from "react";
import { optionalNumberCommit } from "./entryReading";
import { IconField } from "./IconField";
import { useFieldText } from "./useFieldText";

interface OptionalNumberInputProps {
  value: number | null | undefined;
  onCommit: (value: number | null) => void;
  icon?: ReactNode;
  placeholder?: string;
  title?: string;
}

const show = (value: number | null) => (value === null ? "" : String(value));

/** A number that may be absent; every change writes, text that is no number writes "none". */
export function OptionalNumberInput({ value, onCommit, icon, placeholder, title }: OptionalNumberInputProps) {
  const stored = value ?? null;
  const field = useFieldText(stored, show);
  return (
    <IconField icon={icon} className="min-w-0 flex-1">
      <input
        className={`input w-full ${icon ? "pl-7" : ""}`}
        title={title}
        placeholder={placeholder}
        value={field.text}
        onChange={(event) => {
          const { next, write } = optionalNumberCommit(event.target.value, stored);
          field.typed(event.target.value, next);
          if (write) onCommit(next);
        }}
      />
    </IconField>
  );
}
