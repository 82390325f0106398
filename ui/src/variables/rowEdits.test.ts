import { describe, expect, it } from "vitest";
import { type RowEdit, RowLineage } from "./rowEdits";

interface Row {
  id: string;
  path: string;
  measureId?: string | null;
}

const row = (id: string, path = `${id}.path`): Row => ({ id, path });
const [a, b, c] = ["a", "b", "c"].map((id) => row(id));

describe("RowLineage", () => {
  it.each<{ name: string; rows: Row[]; edit: RowEdit<Row>; expected: Row[] }>([
    {
      name: "a list someone else changed: the row is found by its content",
      rows: [row("x"), a, b, c],
      edit: { kind: "change", shown: [a, b, c], index: 1, fields: { path: "new" } },
      expected: [row("x"), a, row("b", "new"), c],
    },
    {
      name: "a row someone else removed: nothing happens",
      rows: [a, c],
      edit: { kind: "remove", shown: [a, b, c], index: 1 },
      expected: [a, c],
    },
    {
      name: "a row whose optional field the core left out is still the row shown",
      rows: [a, b],
      edit: { kind: "change", shown: [{ ...a, measureId: null }, b], index: 0, fields: { path: "new" } },
      expected: [row("a", "new"), b],
    },
  ])("$name", ({ rows, edit, expected }) => {
    expect(new RowLineage<Row>().apply(rows, edit)).toEqual(expected);
  });

  it("follows its own edits from the list shown to the list saved meanwhile", () => {
    const lineage = new RowLineage<Row>();
    const shown = [a, b, c];
    // The core's answer is a fresh copy of what was sent.
    const saved = structuredClone(lineage.apply(shown, { kind: "remove", shown, index: 0 }));
    expect(lineage.apply(saved, { kind: "remove", shown, index: 0 })).toEqual([b, c]);
    expect(lineage.apply(saved, { kind: "change", shown, index: 2, fields: { path: "new" } })).toEqual([
      b,
      row("c", "new"),
    ]);
  });

  it("takes a second remove of a removed row for done, also when an identical row remains", () => {
    const lineage = new RowLineage<Row>();
    const shown = [a, { ...a }];
    const saved = structuredClone(lineage.apply(shown, { kind: "remove", shown, index: 0 }));
    expect(lineage.apply(saved, { kind: "remove", shown, index: 0 })).toEqual([a]);
  });
});
