// New rows of the source variable tables, numbered after the rows already there.
import type { OpcUaVariableSpec, S7DataType, S7VariableSpec, SignalSpec, TcpVariableSpec } from "../api/types";

export const newRowColor = "#38bdf8";

export const s7DataTypes: readonly S7DataType[] = ["bool", "byte", "word", "dWord", "int", "dInt", "real"];

/**
 * Numbered one past the row count, or further on when a row already has that id: the id
 * keys a signal's samples, so two rows must not share it.
 */
function newSignal(rows: readonly SignalSpec[]): SignalSpec {
  const taken = new Set(rows.map((row) => row.id));
  let number = rows.length + 1;
  while (taken.has(`var${number}`)) number += 1;
  return { id: `var${number}`, name: `Variable ${number}`, measureId: null, color: newRowColor };
}

export const newTcpRow = (rows: readonly SignalSpec[]): TcpVariableSpec => ({ ...newSignal(rows), jsonPath: "" });

export const newS7Row = (rows: readonly SignalSpec[]): S7VariableSpec => ({
  ...newSignal(rows),
  db: 1,
  offset: 0,
  bit: 0,
  dataType: "real",
});

export const newOpcUaRow = (rows: readonly SignalSpec[]): OpcUaVariableSpec => ({ ...newSignal(rows), nodeId: "" });
