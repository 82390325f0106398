import type { ReactNode } from "react";
import { firstClickOnly } from "../controls/firstClickOnly";
import { PlusIcon, TrashIcon } from "../controls/icons";
import { IconButton } from "../dialog/IconButton";

interface SourceTableProps {
  /** The grid columns, the remove button's 40 px last. */
  columns: string;
  headers: string[];
  rows: ReactNode[][];
  onAdd: () => void;
  onRemove: (index: number) => void;
}

/** The frame the three source variable tables share: header, rows with a remove button, "Add variable". */
export function SourceTable({ columns, headers, rows, onAdd, onRemove }: SourceTableProps) {
  return (
    <div className="flex flex-col gap-1 p-2">
      <div
        className="grid gap-2 text-[10px] font-semibold tracking-wide text-ink-faint uppercase"
        style={{ gridTemplateColumns: columns }}
      >
        {headers.map((header, index) => (
          <span key={index}>{header}</span>
        ))}
      </div>
      {rows.map((cells, index) => (
        <div key={index} className="grid items-center gap-2" style={{ gridTemplateColumns: columns }}>
          {cells}
          <IconButton
            className="btn-ghost justify-center !px-0 !py-1 text-rose-400"
            title="Remove variable"
            onClick={firstClickOnly(() => onRemove(index))}
          >
            <TrashIcon />
          </IconButton>
        </div>
      ))}
      {/* Pinned to the scrolling box's bottom edge, so rows never hide it. */}
      <div className="sticky bottom-0 bg-panel py-1">
        <button type="button" className="btn-ghost" onClick={onAdd}>
          <PlusIcon /> Add variable
        </button>
      </div>
    </div>
  );
}
