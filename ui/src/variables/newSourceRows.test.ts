import { describe, expect, it } from "vitest";
import { newOpcUaRow, newS7Row, newTcpRow } from "./newSourceRows";

const rowsWithIds = (...ids: string[]) => ids.map((id) => ({ ...newTcpRow([]), id }));

describe("new source rows", () => {
  it.each([
    [
      "TCP into an empty table",
      newTcpRow([]),
      { id: "var1", name: "Variable 1", measureId: null, color: "#38bdf8", jsonPath: "" },
    ],
    [
      "S7 after two rows",
      newS7Row(rowsWithIds("a", "b")),
      { id: "var3", name: "Variable 3", measureId: null, color: "#38bdf8", db: 1, offset: 0, bit: 0, dataType: "real" },
    ],
    [
      "OPC UA after one row",
      newOpcUaRow(rowsWithIds("a")),
      { id: "var2", name: "Variable 2", measureId: null, color: "#38bdf8", nodeId: "" },
    ],
  ])("%s", (_, row, expected) => {
    expect(row).toEqual(expected);
  });

  it.each([
    ["the first of three removed", ["var2", "var3"], "var4", "Variable 4"],
    ["var4 of five removed", ["var1", "var2", "var3", "var5"], "var6", "Variable 6"],
    ["a free number between taken ones", ["var3", "x", "var5"], "var4", "Variable 4"],
  ])("takes the next free number when the row count's is taken: %s", (_, ids, id, name) => {
    expect(newTcpRow(rowsWithIds(...ids))).toMatchObject({ id, name });
  });
});
