import type { ReactNode } from "react";
import { firstClickOnly } from "../controls/firstClickOnly";
import { PlusIcon, TrashIcon } from "../controls/icons";
import { IconButton } from "../dialog/IconButton";
import { type RowEdit, type RowId, rowEditor } from "./rowEdits";

/** What a source variable table is given: the stored rows, their identities, and where its edits go. */
export interface SourceRowsProps<T> {
  vars: T[];
  rowIds: readonly RowId[];
  /** Receives each edit of a row; settles once its save has answered. */
  onChange: (edit: RowEdit<T>) => Promise<unknown>;
}

interface SourceTableProps<T> extends SourceRowsProps<T> {
  /** The grid columns, the remove button's 40 px last. */
  columns: string;
  headers: string[];
  newRow: (rows: readonly T[]) => T;
  /** The cells of a row before its remove button; `change` writes fields of that row. */
  cells: (row: T, change: (fields: Partial<T>) => Promise<unknown>, id: RowId) => ReactNode[];
}

/** The frame the three source variable tables share: header, rows with a remove button, "Add variable". */
export function SourceTable<T>({ columns, headers, vars, rowIds, onChange, newRow, cells }: SourceTableProps<T>) {
  const edits = rowEditor(onChange, newRow);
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
      {vars.map((row, place) => {
        const id = rowIds[place];
        return (
          <div key={id} className="grid items-center gap-2" style={{ gridTemplateColumns: columns }}>
            {cells(row, (fields) => edits.change(id, fields), id)}
            <IconButton
              className="btn-ghost justify-center !px-0 !py-1 text-rose-400"
              title="Remove variable"
              onClick={firstClickOnly(() => edits.remove(id))}
            >
              <TrashIcon />
            </IconButton>
          </div>
        );
      })}
      {/* Pinned to the scrolling box's bottom edge, so rows never hide it. */}
      <div className="sticky bottom-0 bg-panel py-1">
        <button type="button" className="btn-ghost" onClick={edits.add}>
          <PlusIcon /> Add variable
        </button>
      </div>
    </div>
  );
}
