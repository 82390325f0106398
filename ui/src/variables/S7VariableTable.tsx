import type { S7DataType, S7VariableSpec } from "../api/types";
import { Dropdown } from "../controls/Dropdown";
import { CommitInput } from "./CommitInput";
import { newS7Row, s7DataTypes } from "./newSourceRows";
import { integerCommit, type SourceListEdit, withRowChanged, withoutRow } from "./rowEdits";
import { signalCells } from "./signalCells";
import { SourceTable } from "./SourceTable";

const s7Columns = "100px minmax(0,1fr) 64px 64px 64px 92px 40px";
const typeOptions = s7DataTypes.map((type) => ({ value: type, label: type }));

interface S7VariableTableProps {
  vars: S7VariableSpec[];
  /** Receives each edit, to be applied to the list as it is when the edit is saved. */
  onChange: (edit: SourceListEdit<S7VariableSpec>) => void;
}

/** The data-block values read from an S7 PLC. */
export function S7VariableTable({ vars, onChange }: S7VariableTableProps) {
  const change = (index: number, fields: Partial<S7VariableSpec>) => onChange((rows) => withRowChanged(rows, index, fields));
  return (
    <SourceTable
      columns={s7Columns}
      headers={["Id", "Name", "DB", "Offset", "Bit", "Type", ""]}
      onAdd={() => onChange((rows) => [...rows, newS7Row(rows.length)])}
      onRemove={(index) => onChange((rows) => withoutRow(rows, index))}
      rows={vars.map((row, index) => [
        ...signalCells(row, (fields) => change(index, fields)),
        <CommitInput
          key="db"
          label="DB"
          type="number"
          min={0}
          value={row.db}
          commit={integerCommit(row.db, 0, undefined, (db) => change(index, { db }))}
        />,
        <CommitInput
          key="offset"
          label="Offset"
          type="number"
          min={0}
          title="Byte offset inside the DB"
          value={row.offset}
          commit={integerCommit(row.offset, 0, undefined, (offset) => change(index, { offset }))}
        />,
        <CommitInput
          key="bit"
          label="Bit"
          type="number"
          min={0}
          title="Bit position (Bool variables only)"
          disabled={row.dataType !== "bool"}
          value={row.bit}
          commit={integerCommit(row.bit, 0, 7, (bit) => change(index, { bit }))}
        />,
        <Dropdown
          key="type"
          value={row.dataType}
          options={typeOptions}
          title="S7 data type read from the DB"
          onValue={(dataType: S7DataType) => change(index, { dataType })}
        />,
      ])}
    />
  );
}
