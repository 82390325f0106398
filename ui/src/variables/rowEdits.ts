// Table edits. A table shows the stored list until the save of an edit has answered, so
// the next edit may be made on a list that an earlier one is still changing. Every drawn
// row therefore has an identity of its own, known only to this page: the page's edits
// carry it from the list they start from to the list they make, an edit names its row by
// it, and lands on that row wherever it stands by then, or is dropped when it is gone.

export type RowId = number;

export type RowEdit<T> =
  | { kind: "change"; row: RowId; fields: Partial<T> }
  | { kind: "remove"; row: RowId }
  | { kind: "append"; row: RowId; newRow: (rows: T[]) => T };

let lastRowId = 0;

/** An identity no row has had before. */
export const freshRowId = (): RowId => (lastRowId += 1);

/** A row by its content: the core leaves out absent optional fields, so null and absent are alike. */
function rowKey(row: object): string {
  const fields = Object.entries(row).filter(([, value]) => value !== null && value !== undefined);
  return JSON.stringify(fields.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
}

const listKey = (rows: readonly object[]) => JSON.stringify(rows.map(rowKey));

/**
 * For each row of `after`, the place in `before` of the row it is a version of, or -1 for
 * a new one. Equal rows pair up in their order (twins included); the rows between two
 * such pairs pair up in their order too, as rows changed in place, as far as both sides have some.
 */
export function alignRows(before: readonly object[], after: readonly object[]): number[] {
  const [from, to] = [before.map(rowKey), after.map(rowKey)];
  // common[i][j]: the most equal rows, in order, that from[i..] and to[j..] have in common.
  const common = Array.from({ length: from.length + 1 }, () => new Array<number>(to.length + 1).fill(0));
  for (let i = from.length - 1; i >= 0; i -= 1)
    for (let j = to.length - 1; j >= 0; j -= 1)
      common[i][j] = from[i] === to[j] ? common[i + 1][j + 1] + 1 : Math.max(common[i + 1][j], common[i][j + 1]);

  const places = new Array<number>(to.length).fill(-1);
  let [i, j, gapFrom, gapTo] = [0, 0, 0, 0];
  const pairGap = () => {
    for (let k = 0; k < Math.min(i - gapFrom, j - gapTo); k += 1) places[gapTo + k] = gapFrom + k;
  };
  while (i < from.length && j < to.length) {
    if (from[i] === to[j]) {
      pairGap();
      places[j] = i;
      [i, j] = [i + 1, j + 1];
      [gapFrom, gapTo] = [i, j];
    } else if (common[i + 1][j] >= common[i][j + 1]) i += 1;
    else j += 1;
  }
  [i, j] = [from.length, to.length];
  pairGap();
  return places;
}

// Lists told apart by content while their saves answer; a few dozen edits back is plenty,
// since the list shown is met again at every edit and so never falls out.
const rememberedLists = 64;

/**
 * The identities of the rows of one table's lists. It relies on how the project is saved:
 * one save at a time, each made on the answer of the one before (or on the list shown when
 * that one was refused), and each answer a copy of what was sent. So a list it meets is
 * one it made or met before, known as the same object or by its content, as long as the
 * lists met again stay in its memory; only a list changed elsewhere is matched against the
 * newest one.
 */
export class RowLineage<T extends object> {
  private readonly byList = new WeakMap<readonly T[], RowId[]>();
  private readonly byContent = new Map<string, RowId[]>();
  private newest: { rows: readonly T[]; ids: RowId[] } | null = null;

  /**
   * The identities of the rows of `rows`. A list this page made, or a copy of it (a save's
   * answer), has the identities it was made with; any other list is matched against the
   * newest one known, so rows that stayed or changed in place keep theirs.
   */
  identify(rows: readonly T[]): RowId[] {
    const known = this.byList.get(rows) ?? this.byContent.get(listKey(rows));
    if (known) return this.remember(rows, known);
    const places = this.newest ? alignRows(this.newest.rows, rows) : rows.map(() => -1);
    const ids = places.map((place) => (place < 0 ? freshRowId() : this.newest!.ids[place]));
    return this.remember(rows, ids);
  }

  /** `rows` with `edit` applied to the row it names; `rows` itself when that row is gone. */
  apply(rows: T[], edit: RowEdit<T>): T[] {
    const ids = this.identify(rows);
    if (edit.kind === "append") return this.made([...rows, edit.newRow(rows)], [...ids, edit.row]);
    const index = ids.indexOf(edit.row);
    if (index < 0) return rows;
    if (edit.kind === "remove") {
      const others = (_: unknown, place: number) => place !== index;
      return this.made(rows.filter(others), ids.filter(others));
    }
    return this.made(
      rows.map((row, place) => (place === index ? { ...row, ...edit.fields } : row)),
      ids,
    );
  }

  private made(rows: T[], ids: RowId[]): T[] {
    this.remember(rows, ids);
    return rows;
  }

  private remember(rows: readonly T[], ids: RowId[]): RowId[] {
    const key = listKey(rows);
    this.byList.set(rows, ids);
    this.byContent.delete(key);
    this.byContent.set(key, ids);
    if (this.byContent.size > rememberedLists) this.byContent.delete(this.byContent.keys().next().value!);
    this.newest = { rows, ids };
    return ids;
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

/** The edits a table makes of its rows; each settles once its save has answered. */
export function rowEditor<T>(onChange: (edit: RowEdit<T>) => Promise<unknown>, newRow: (rows: readonly T[]) => T) {
  return {
    change: (row: RowId, fields: Partial<T>) => onChange({ kind: "change", row, fields }),
    remove: (row: RowId) => void onChange({ kind: "remove", row }),
    /** Appends a new row; returns the identity it will have. */
    add: (): RowId => {
      const row = freshRowId();
      void onChange({ kind: "append", row, newRow });
      return row;
    },
  };
}
