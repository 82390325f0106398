import { describe, expect, it } from "vitest";
import { newOpcUaRow, newS7Row, newTcpRow } from "./newSourceRows";

describe("new source rows", () => {
  it.each([
    [
      "TCP into an empty table",
      newTcpRow(0),
      { id: "var1", name: "Variable 1", measureId: null, color: "#38bdf8", jsonPath: "" },
    ],
    [
      "S7 after two rows",
      newS7Row(2),
      { id: "var3", name: "Variable 3", measureId: null, color: "#38bdf8", db: 1, offset: 0, bit: 0, dataType: "real" },
    ],
    [
      "OPC UA after one row",
      newOpcUaRow(1),
      { id: "var2", name: "Variable 2", measureId: null, color: "#38bdf8", nodeId: "" },
    ],
  ])("%s", (_, row, expected) => {
    expect(row).toEqual(expected);
  });

  it("numbers by the row count alone, so an id can repeat after a removal", () => {
    const rows = [newTcpRow(0), newTcpRow(1), newTcpRow(2)].slice(1);
    expect([...rows, newTcpRow(rows.length)].map((row) => row.id)).toEqual(["var2", "var3", "var3"]);
  });
});
