// Table edits. A table shows the stored list until the save of an edit has answered, so
// the next edit may be made on a list that an earlier one is still changing. Each edit
// therefore names the row as shown (the list and the row's place in it); the page's own
// edits since then lead from that list to the one the edit is applied to, and the edit
// lands on the row it named, or is dropped when that row is gone.

export type RowEdit<T> =
  | { kind: "change"; shown: readonly T[]; index: number; fields: Partial<T> }
  | { kind: "remove"; shown: readonly T[]; index: number }
  | { kind: "append"; newRow: (rows: T[]) => T };

/** Where a place in a list lands in the list an edit made of it; null for the removed row. */
type PlaceMap = (index: number) => number | null;

/** A row by its content: the core leaves out absent optional fields, so null and absent are alike. */
function rowKey(row: object): string {
  const fields = Object.entries(row).filter(([, value]) => value !== null && value !== undefined);
  return JSON.stringify(fields.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
}

const listKey = (rows: readonly object[]) => JSON.stringify(rows.map(rowKey));

/** The row with the content of `row` nearest to `index`, or null. */
function nearestEqual(rows: readonly object[], row: object | undefined, index: number): number | null {
  if (row === undefined) return null;
  const key = rowKey(row);
  let nearest: number | null = null;
  rows.forEach((candidate, place) => {
    if (rowKey(candidate) === key && (nearest === null || Math.abs(place - index) < Math.abs(nearest - index)))
      nearest = place;
  });
  return nearest;
}

/** The lists one table went through by the page's edits, kept while any of their saves is outstanding. */
export class RowLineage<T extends object> {
  private readonly steps = new Map<string, { next: string; place: PlaceMap }>();
  private pendingSaves = 0;

  /** `rows` with `edit` applied to the row it names; `rows` itself when that row is gone. */
  apply(rows: T[], edit: RowEdit<T>): T[] {
    if (edit.kind === "append") return this.step(rows, [...rows, edit.newRow(rows)], (place) => place);
    const index = this.locate(edit.shown, edit.index, rows);
    if (index === null) return rows;
    if (edit.kind === "remove") {
      const removed = rows.filter((_, place) => place !== index);
      return this.step(rows, removed, (place) => (place === index ? null : place > index ? place - 1 : place));
    }
    const changed = rows.map((row, place) => (place === index ? { ...row, ...edit.fields } : row));
    return this.step(rows, changed, (place) => place);
  }

  /** Counts an edit's save until it has answered. */
  track(saved: Promise<unknown>): void {
    this.pendingSaves += 1;
    void saved.finally(() => {
      this.pendingSaves -= 1;
      if (this.pendingSaves === 0) this.steps.clear();
    });
  }

  private step(before: T[], after: T[], place: PlaceMap): T[] {
    const from = listKey(before);
    const next = listKey(after);
    if (next !== from) this.steps.set(from, { next, place });
    return after;
  }

  /** The place in `rows` of the row shown at `index` of `shown`, or null when it is gone. */
  private locate(shown: readonly T[], index: number, rows: readonly T[]): number | null {
    const target = listKey(rows);
    let key = listKey(shown);
    let place: number | null = index;
    for (let hops = 0; key !== target; hops += 1) {
      const step = this.steps.get(key);
      // A list that no edit of this page led to (someone else changed it): find the row by its content.
      if (!step || hops > this.steps.size) return nearestEqual(rows, shown[index], index);
      place = step.place(place);
      if (place === null) return null;
      key = step.next;
    }
    return place < rows.length ? place : null;
  }
}

const lineages = new Map<string, RowLineage<object>>();

/** The lineage of one source table of one trace. */
export function rowLineage<T extends object>(traceId: string, table: string): RowLineage<T> {
  const key = `${traceId}/${table}`;
  let lineage = lineages.get(key);
  if (!lineage) {
    lineage = new RowLineage<object>();
    lineages.set(key, lineage);
  }
  return lineage as RowLineage<T>;
}

/** The edits a table makes of the rows it shows; each settles once its save has answered. */
export function rowEditor<T>(
  shown: readonly T[],
  onChange: (edit: RowEdit<T>) => Promise<unknown>,
  newRow: (rowCount: number) => T,
) {
  return {
    change: (index: number, fields: Partial<T>) => onChange({ kind: "change", shown, index, fields }),
    remove: (index: number) => void onChange({ kind: "remove", shown, index }),
    add: () => void onChange({ kind: "append", newRow: (rows) => newRow(rows.length) }),
  };
}
