import { describe, expect, it } from "vitest";
import type { SignalSpec, Variable } from "../api/types";
import { syncedGraphVariables } from "./syncGraphVariables";

const source = (id: string, name = `Name ${id}`, extra: Partial<SignalSpec> = {}): SignalSpec => ({
  id,
  name,
  color: "#123456",
  ...extra,
});

const graph = (id: string, alias: string | null): Variable => ({
  id,
  name: id,
  alias,
  area: "overview",
  color: "#000000",
  visible: true,
});

describe("syncedGraphVariables", () => {
  it("appends one variable for b only: a is aliased and the empty id is skipped", () => {
    const existing = [graph("g1", "a")];
    const result = syncedGraphVariables(existing, [
      source("a"),
      source("b", "", { measureId: "temperature", color: "#abcdef" }),
      source(""),
    ]);
    expect(result.slice(0, 1)).toEqual(existing);
    expect(result).toHaveLength(2);
    const added = result[1];
    expect(added.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect({ ...added, id: "fresh" }).toEqual({
      id: "fresh",
      name: "b",
      alias: "b",
      unit: null,
      measureId: "temperature",
      color: "#abcdef",
      visible: true,
    });
    expect("area" in added).toBe(false);
  });

  it.each([
    ["every source id already used: nothing appended", [graph("g", "a"), graph("h", "b")], ["a", "b"], []],
    ["a graph variable's own id does not count as an alias", [graph("b", null)], ["b"], ["b"]],
    ["two sources with one unmatched id both pass", [], ["x", "x"], ["x", "x"]],
    ["an alias naming no source stays untouched", [graph("g", "gone")], ["c"], ["c"]],
  ])("%s", (_, existing, ids, appendedAliases) => {
    const result = syncedGraphVariables(
      existing,
      ids.map((id) => source(id)),
    );
    expect(result.slice(0, existing.length)).toEqual(existing);
    expect(result.slice(existing.length).map((variable) => variable.alias)).toEqual(appendedAliases);
  });

  it("names a variable after its source's name, its measure null when the source has none", () => {
    const [added] = syncedGraphVariables([], [source("temp", "Temperature")]);
    expect(added).toMatchObject({ name: "Temperature", measureId: null });
  });
});
