import type { S7DataType, S7VariableSpec } from "../api/types";
import { Dropdown } from "../controls/Dropdown";
import { CommitInput } from "./CommitInput";
import { integerEntry } from "./entryReading";
import { newS7Row, s7DataTypes } from "./newSourceRows";
import { signalCells } from "./signalCells";
import { SourceTable, type SourceRowsProps } from "./SourceTable";

const s7Columns = "100px minmax(0,1fr) 64px 64px 64px 92px 40px";
const typeOptions = s7DataTypes.map((type) => ({ value: type, label: type }));
const addressEntry = integerEntry(0);
const bitEntry = integerEntry(0, 7);

/** The data-block values read from an S7 PLC. */
export function S7VariableTable(props: SourceRowsProps<S7VariableSpec>) {
  return (
    <SourceTable
      {...props}
      columns={s7Columns}
      headers={["Id", "Name", "DB", "Offset", "Bit", "Type", ""]}
      newRow={newS7Row}
      cells={(row, change) => [
        ...signalCells(row, change),
        <CommitInput
          key="db"
          label="DB"
          type="number"
          min={0}
          value={row.db}
          read={addressEntry}
          write={(db) => change({ db })}
        />,
        <CommitInput
          key="offset"
          label="Offset"
          type="number"
          min={0}
          title="Byte offset inside the DB"
          value={row.offset}
          read={addressEntry}
          write={(offset) => change({ offset })}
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
          write={(bit) => change({ bit })}
        />,
        <Dropdown
          key="type"
          value={row.dataType}
          options={typeOptions}
          title="S7 data type read from the DB"
          onValue={(dataType: S7DataType) => void change({ dataType })}
        />,
      ]}
    />
  );
}
