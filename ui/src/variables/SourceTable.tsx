import { useEffect, useRef, useState, type ReactNode } from "react";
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
  const addButton = useRef<HTMLButtonElement>(null);
  // The row the last Add makes, shown to the user once its save has answered, unless the
  // user has gone on to another control meanwhile: the view then stays with what they do.
  const [added, setAdded] = useState<RowId | null>(null);
  useEffect(() => {
    const button = addButton.current;
    if (added === null || !button) return;
    const goneOn = (event: FocusEvent) => {
      if (event.target !== button) setAdded(null);
    };
    button.ownerDocument.addEventListener("focusin", goneOn);
    return () => button.ownerDocument.removeEventListener("focusin", goneOn);
  }, [added]);
  const reveal = (element: HTMLDivElement | null) => {
    if (!element) return;
    element.scrollIntoView({ block: "nearest" });
    setAdded(null);
  };
  // The box keeps one height whatever the number of rows: "Add variable" stays where the
  // pointer is, so quick clicks each land on it rather than on the row the last one added,
  // and it sits below the rows' own scroller, never over a row. The header stays at the top
  // while the rows scroll under it, so bare numbers keep their names; its band takes the
  // box's top margin and the gap below it. A control brought into view, also by the
  // keyboard (whose own scrolling ignores the scroll padding), stops below the band.
  return (
    <div className="flex h-44 flex-col rounded-md border border-edge">
      <div
        className="flex min-h-0 flex-1 scroll-pt-7 flex-col gap-1 overflow-auto px-2 pb-2"
        onFocus={(event) => event.target.scrollIntoView({ block: "nearest" })}
      >
        <div
          className="sticky top-0 z-10 grid gap-2 -mb-1 bg-panel pt-2 pb-1 text-[10px] font-semibold tracking-wide text-ink-faint uppercase"
          style={{ gridTemplateColumns: columns }}
        >
          {headers.map((header, index) => (
            <span key={index}>{header}</span>
          ))}
        </div>
        {vars.map((row, place) => {
          const id = rowIds[place];
          return (
            <div
              key={id}
              ref={id === added ? reveal : undefined}
              className="grid shrink-0 items-center gap-2"
              style={{ gridTemplateColumns: columns }}
            >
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
      </div>
      <div className="shrink-0 border-t border-edge px-2 py-1">
        <button ref={addButton} type="button" className="btn-ghost" onClick={() => setAdded(edits.add())}>
          <PlusIcon /> Add variable
        </button>
      </div>
    </div>
  );
}
