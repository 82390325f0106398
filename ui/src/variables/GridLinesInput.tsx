import type { ReactNode } from "react";
import { gridLinesValue, maxGridLines, minGridLines, readGridLines } from "./entryReading";
import { IconOverlay } from "./IconOverlay";
import { useFieldText } from "./useFieldText";

interface GridLinesInputProps {
  id: string;
  /** The stored count; absent or null means automatic. */
  value: number | null | undefined;
  /** Saves a count (null: automatic); resolves with whether it was saved. */
  onCommit: (value: number | null) => Promise<boolean>;
  icon?: ReactNode;
  title?: string;
}

const show = (value: number | null) => (value === null ? "" : String(value));

/** A grid-line count of 1 to 20, or automatic when empty. */
export function GridLinesInput({ id, value, onCommit, icon, title }: GridLinesInputProps) {
  const shown = gridLinesValue(value);
  const field = useFieldText(shown, show, false);
  const automatic = shown === null;
  return (
    <IconOverlay icon={icon} className="min-w-0 flex-1">
      <input
        id={id}
        type="number"
        min={minGridLines}
        max={maxGridLines}
        placeholder="auto"
        title={title}
        className={`input w-full ${icon ? "pl-7" : ""} ${automatic ? "border-edge text-ink-faint" : ""}`}
        value={field.text}
        onChange={(event) => {
          const text = event.target.value;
          const entry = readGridLines(text);
          if (entry === undefined) field.setText(text);
          else field.typed(text, entry, onCommit);
        }}
      />
    </IconOverlay>
  );
}
