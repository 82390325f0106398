import type { TcpVariableSpec } from "../api/types";
import { CommitInput } from "./CommitInput";
import { textEntry } from "./entryReading";
import { newTcpRow } from "./newSourceRows";
import { signalCells } from "./signalCells";
import { SourceTable, type SourceRowsProps } from "./SourceTable";

export const tcpColumns = "110px minmax(0,1fr) minmax(0,1fr) 40px";

/** The signals of a TCP/JSON device, each read from a telegram by a dot path. */
export function TcpVariableTable(props: SourceRowsProps<TcpVariableSpec>) {
  return (
    <SourceTable
      {...props}
      columns={tcpColumns}
      headers={["Id", "Name", "JSON path", ""]}
      newRow={newTcpRow}
      cells={(row, change) => [
        ...signalCells(row, change),
        <CommitInput
          key="path"
          label="JSON path"
          value={row.jsonPath}
          placeholder="motor.speed"
          title="Dot path inside the telegram, e.g. motor.speed or axis.0.pos"
          read={textEntry}
          write={(jsonPath) => change({ jsonPath })}
        />,
      ]}
    />
  );
}
