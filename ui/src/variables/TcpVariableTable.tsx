import type { TcpVariableSpec } from "../api/types";
import { CommitInput } from "./CommitInput";
import { textEntry } from "./entryReading";
import { newTcpRow } from "./newSourceRows";
import { type RowEdit, rowEditor } from "./rowEdits";
import { signalCells } from "./signalCells";
import { SourceTable } from "./SourceTable";

export const tcpColumns = "110px minmax(0,1fr) minmax(0,1fr) 40px";

interface TcpVariableTableProps {
  vars: TcpVariableSpec[];
  /** Receives each edit of a row as shown; settles once its save has answered. */
  onChange: (edit: RowEdit<TcpVariableSpec>) => Promise<unknown>;
}

/** The signals of a TCP/JSON device, each read from a telegram by a dot path. */
export function TcpVariableTable({ vars, onChange }: TcpVariableTableProps) {
  const rows = rowEditor(vars, onChange, newTcpRow);
  return (
    <SourceTable
      columns={tcpColumns}
      headers={["Id", "Name", "JSON path", ""]}
      onAdd={rows.add}
      onRemove={rows.remove}
      rows={vars.map((row, index) => [
        ...signalCells(row, (fields) => rows.change(index, fields)),
        <CommitInput
          key="path"
          label="JSON path"
          value={row.jsonPath}
          placeholder="motor.speed"
          title="Dot path inside the telegram, e.g. motor.speed or axis.0.pos"
          read={textEntry}
          write={(jsonPath) => rows.change(index, { jsonPath })}
        />,
      ])}
    />
  );
}
