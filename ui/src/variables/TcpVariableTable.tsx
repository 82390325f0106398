import type { TcpVariableSpec } from "../api/types";
import { CommitInput } from "./CommitInput";
import { newTcpRow } from "./newSourceRows";
import { type SourceListEdit, textCommit, withRowChanged, withoutRow } from "./rowEdits";
import { signalCells } from "./signalCells";
import { SourceTable } from "./SourceTable";

export const tcpColumns = "110px minmax(0,1fr) minmax(0,1fr) 40px";

interface TcpVariableTableProps {
  vars: TcpVariableSpec[];
  /** Receives each edit, to be applied to the list as it is when the edit is saved. */
  onChange: (edit: SourceListEdit<TcpVariableSpec>) => void;
}

/** The signals of a TCP/JSON device, each read from a telegram by a dot path. */
export function TcpVariableTable({ vars, onChange }: TcpVariableTableProps) {
  const change = (index: number, fields: Partial<TcpVariableSpec>) => onChange((rows) => withRowChanged(rows, index, fields));
  return (
    <SourceTable
      columns={tcpColumns}
      headers={["Id", "Name", "JSON path", ""]}
      onAdd={() => onChange((rows) => [...rows, newTcpRow(rows.length)])}
      onRemove={(index) => onChange((rows) => withoutRow(rows, index))}
      rows={vars.map((row, index) => [
        ...signalCells(row, (fields) => change(index, fields)),
        <CommitInput
          key="path"
          label="JSON path"
          value={row.jsonPath}
          placeholder="motor.speed"
          title="Dot path inside the telegram, e.g. motor.speed or axis.0.pos"
          commit={textCommit(row.jsonPath, (jsonPath) => change(index, { jsonPath }))}
        />,
      ])}
    />
  );
}
