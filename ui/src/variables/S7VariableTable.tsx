import type { S7DataType, S7VariableSpec } from "../api/types";
import { Dropdown } from "../controls/Dropdown";
import { CommitInput } from "./CommitInput";
import { integerEntry } from "./entryReading";
import { newS7Row, s7DataTypes } from "./newSourceRows";
import { type RowEdit, rowEditor } from "./rowEdits";
import { signalCells } from "./signalCells";
import { SourceTable } from "./SourceTable";

const s7Columns = "100px minmax(0,1fr) 64px 64px 64px 92px 40px";
const typeOptions = s7DataTypes.map((type) => ({ value: type, label: type }));
const addressEntry = integerEntry(0);
const bitEntry = integerEntry(0, 7);

interface S7VariableTableProps {
  vars: S7VariableSpec[];
  /** Receives each edit of a row as shown; settles once its save has answered. */
  onChange: (edit: RowEdit<S7VariableSpec>) => Promise<unknown>;
}

/** The data-block values read from an S7 PLC. */
export function S7VariableTable({ vars, onChange }: S7VariableTableProps) {
  const rows = rowEditor(vars, onChange, newS7Row);
  return (
    <SourceTable
      columns={s7Columns}
      headers={["Id", "Name", "DB", "Offset", "Bit", "Type", ""]}
      onAdd={rows.add}
      onRemove={rows.remove}
      rows={vars.map((row, index) => [
        ...signalCells(row, (fields) => rows.change(index, fields)),
        <CommitInput
          key="db"
          label="DB"
          type="number"
          min={0}
          value={row.db}
          read={addressEntry}
          write={(db) => rows.change(index, { db })}
        />,
        <CommitInput
          key="offset"
          label="Offset"
          type="number"
          min={0}
          title="Byte offset inside the DB"
          value={row.offset}
          read={addressEntry}
          write={(offset) => rows.change(index, { offset })}
        />,
        <CommitInput
          key="bit"
          label="Bit"
          type="number"
          min={0}
          title="Bit position (Bool variables only)"
          disabled={row.dataType !== "bool"}
          value={row.bit}
          read={bitEntry}
          write={(bit) => rows.change(index, { bit })}
        />,
        <Dropdown
          key="type"
          value={row.dataType}
          options={typeOptions}
          title="S7 data type read from the DB"
          onValue={(dataType: S7DataType) => void rows.change(index, { dataType })}
        />,
      ])}
    />
  );
}
