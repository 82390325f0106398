import { describe, expect, it } from "vitest";
import { alignRows, type RowEdit, RowLineage } from "./rowEdits";

interface Row {
  id: string;
  path: string;
  measureId?: string | null;
}

const row = (id: string, path = `${id}.path`): Row => ({ id, path });
const [a, b, c, x] = ["a", "b", "c", "x"].map((id) => row(id));

describe("alignRows", () => {
  it.each<{ name: string; before: Row[]; after: Row[]; places: number[] }>([
    { name: "a row added above the others", before: [a, b], after: [x, a, b], places: [-1, 0, 1] },
    { name: "a row removed", before: [a, b, c], after: [a, c], places: [0, 2] },
    { name: "a row changed in place", before: [a, b, c], after: [a, row("b", "new"), c], places: [0, 1, 2] },
    { name: "the only row changed", before: [a], after: [row("a", "new")], places: [0] },
    { name: "a row changed and one appended", before: [a, b], after: [a, row("b", "new"), x], places: [0, 1, -1] },
    { name: "twins keep their order", before: [a, b, { ...b }], after: [b, { ...b }], places: [1, 2] },
    { name: "null and absent alike", before: [{ ...a, measureId: null }], after: [a], places: [0] },
  ])("$name", ({ before, after, places }) => {
    expect(alignRows(before, after)).toEqual(places);
  });
});

describe("RowLineage", () => {
  /** A lineage that has drawn `shown`, with the identities it drew the rows by. */
  function drawn(shown: Row[]) {
    const lineage = new RowLineage<Row>();
    return { lineage, ids: lineage.identify(shown) };
  }
  // The core answers each save with a freshly parsed copy of what was sent.
  const answer = (rows: Row[]) => structuredClone(rows);

  it("follows its own edits from the list shown to the answers of their saves", () => {
    const shown = [a, b, c];
    const { lineage, ids } = drawn(shown);
    const saved = answer(lineage.apply(shown, { kind: "remove", row: ids[0] }));
    expect(lineage.identify(saved)).toEqual(ids.slice(1));
    expect(lineage.apply(saved, { kind: "remove", row: ids[0] })).toBe(saved);
    expect(lineage.apply(saved, { kind: "change", row: ids[2], fields: { path: "new" } })).toEqual([
      b,
      row("c", "new"),
    ]);
  });

  it("still knows a row after all saves have answered and its content has changed", () => {
    const shown = [a];
    const { lineage, ids } = drawn(shown);
    const renamed = answer(lineage.apply(shown, { kind: "change", row: ids[0], fields: { id: "pump" } }));
    lineage.identify(renamed);
    expect(lineage.apply(renamed, { kind: "change", row: ids[0], fields: { path: "ns=1;s=T" } })).toEqual([
      { id: "pump", path: "ns=1;s=T" },
    ]);
  });

  it("tells twins apart: each edit lands on its own twin, a second remove on a removed one does nothing", () => {
    const shown = [x, a, { ...a }];
    const { lineage, ids } = drawn(shown);
    const saved = answer(lineage.apply(shown, { kind: "remove", row: ids[0] }));
    expect(lineage.apply(saved, { kind: "change", row: ids[2], fields: { path: "new" } })).toEqual([
      a,
      row("a", "new"),
    ]);
    const [, first] = ids;
    const once = answer(lineage.apply(saved, { kind: "remove", row: first }));
    expect(lineage.apply(once, { kind: "remove", row: first })).toBe(once);
  });

  it.each([10, 64, 200])(
    "still knows the list shown, met again by its content, after %i lists made from it",
    (made) => {
      const shown = [a, { ...a }];
      const { lineage, ids } = drawn(shown);
      // Each edit is refused, so the next one is made on the list shown again.
      for (let edit = 1; edit <= made; edit += 1)
        lineage.apply(answer(shown), { kind: "change", row: ids[0], fields: { path: `refused.${edit}` } });
      expect(lineage.identify(answer(shown))).toEqual(ids);
    },
  );

  it("matches a list changed elsewhere against the list met last, not against a refused edit of it", () => {
    const shown = [a, b];
    const { lineage, ids } = drawn(shown);
    lineage.apply(shown, { kind: "remove", row: ids[0] });
    lineage.identify(answer(shown));
    expect(lineage.apply([a, b, x], { kind: "change", row: ids[0], fields: { path: "new" } })).toEqual([
      row("a", "new"),
      b,
      x,
    ]);
  });

  it.each<{ name: string; elsewhere: Row[]; edit: (ids: number[]) => RowEdit<Row>; expected: Row[] }>([
    {
      name: "a row added above: the edit follows its row",
      elsewhere: [x, a, b, c],
      edit: (ids) => ({ kind: "change", row: ids[1], fields: { path: "new" } }),
      expected: [x, a, row("b", "new"), c],
    },
    {
      name: "the row removed: nothing happens",
      elsewhere: [a, c],
      edit: (ids) => ({ kind: "remove", row: ids[1] }),
      expected: [a, c],
    },
    {
      name: "the row changed in place: it is still the row",
      elsewhere: [a, row("b", "changed"), c],
      edit: (ids) => ({ kind: "change", row: ids[1], fields: { id: "bee" } }),
      expected: [a, row("bee", "changed"), c],
    },
  ])("a list changed elsewhere, $name", ({ elsewhere, edit, expected }) => {
    const { lineage, ids } = drawn([a, b, c]);
    expect(lineage.apply(elsewhere, edit(ids))).toEqual(expected);
  });
});
