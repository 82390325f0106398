import type { ReactNode } from "react";
import { parseNumber } from "../lib/format";
import { IconOverlay } from "./IconOverlay";
import { useFieldText } from "./useFieldText";

interface OptionalNumberInputProps {
  value: number | null | undefined;
  /** Saves a value; resolves with whether it was saved. */
  onCommit: (value: number | null) => Promise<boolean>;
  icon?: ReactNode;
  placeholder?: string;
  title?: string;
}

const show = (value: number | null) => (value === null ? "" : String(value));

/** A number that may be absent; every change writes, text that is no number writes "none". */
export function OptionalNumberInput({ value, onCommit, icon, placeholder, title }: OptionalNumberInputProps) {
  const field = useFieldText(value ?? null, show, false);
  return (
    <IconOverlay icon={icon} className="min-w-0 flex-1">
      <input
        className={`input w-full ${icon ? "pl-7" : ""}`}
        title={title}
        placeholder={placeholder}
        value={field.text}
        onChange={(event) => field.typed(event.target.value, parseNumber(event.target.value), onCommit)}
      />
    </IconOverlay>
  );
}
