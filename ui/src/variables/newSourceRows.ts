// New rows of the source variable tables, numbered from the row count alone.
import type { OpcUaVariableSpec, S7DataType, S7VariableSpec, SignalSpec, TcpVariableSpec } from "../api/types";

export const newRowColor = "#38bdf8";

export const s7DataTypes: readonly S7DataType[] = ["bool", "byte", "word", "dWord", "int", "dInt", "real"];

function newSignal(rowCount: number): SignalSpec {
  return { id: `var${rowCount + 1}`, name: `Variable ${rowCount + 1}`, measureId: null, color: newRowColor };
}

export const newTcpRow = (rowCount: number): TcpVariableSpec => ({ ...newSignal(rowCount), jsonPath: "" });

export const newS7Row = (rowCount: number): S7VariableSpec => ({
  ...newSignal(rowCount),
  db: 1,
  offset: 0,
  bit: 0,
  dataType: "real",
});

export const newOpcUaRow = (rowCount: number): OpcUaVariableSpec => ({ ...newSignal(rowCount), nodeId: "" });
