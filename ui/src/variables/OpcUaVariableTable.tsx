import { useState } from "react";
import type { OpcUaVariableSpec } from "../api/types";
import { SearchIcon } from "../controls/icons";
import { IconButton } from "../dialog/IconButton";
import { OpcUaBrowser } from "../opcua/OpcUaBrowser";
import { CommitInput } from "./CommitInput";
import { textEntry } from "./entryReading";
import { newOpcUaRow } from "./newSourceRows";
import { type RowEdit, rowEditor } from "./rowEdits";
import { signalCells } from "./signalCells";
import { SourceTable } from "./SourceTable";
import { tcpColumns } from "./TcpVariableTable";

interface OpcUaVariableTableProps {
  vars: OpcUaVariableSpec[];
  endpoint: string;
  /** Receives each edit of a row as shown; settles once its save has answered. */
  onChange: (edit: RowEdit<OpcUaVariableSpec>) => Promise<unknown>;
}

/** The nodes read from an OPC UA server; a row's node id can be picked in the browser. */
export function OpcUaVariableTable({ vars, endpoint, onChange }: OpcUaVariableTableProps) {
  // The row as shown when its browser was opened: the list may change while the browser is open.
  const [browsing, setBrowsing] = useState<{ shown: OpcUaVariableSpec[]; index: number } | null>(null);
  const rows = rowEditor(vars, onChange, newOpcUaRow);
  return (
    <>
      <SourceTable
        columns={tcpColumns}
        headers={["Id", "Name", "Node id", ""]}
        onAdd={rows.add}
        onRemove={rows.remove}
        rows={vars.map((row, index) => [
          ...signalCells(row, (fields) => rows.change(index, fields)),
          <div key="node" className="flex min-w-0 gap-1">
            <CommitInput
              label="Node id"
              className="min-w-0 flex-1 font-mono"
              value={row.nodeId}
              placeholder="ns=2;i=5"
              title={'OPC UA node id, e.g. "ns=2;i=5" or "ns=1;s=MyTag"'}
              read={textEntry}
              write={(nodeId) => rows.change(index, { nodeId })}
            />
            <IconButton
              className="btn-ghost !px-2"
              title="Browse the OPC UA server and pick a node id"
              onClick={() => setBrowsing({ shown: vars, index })}
            >
              <SearchIcon />
            </IconButton>
          </div>,
        ])}
      />
      {browsing !== null && (
        <OpcUaBrowser
          endpoint={endpoint}
          onClose={() => setBrowsing(null)}
          onSelect={(nodeId) => {
            void onChange({ kind: "change", ...browsing, fields: { nodeId } });
            setBrowsing(null);
          }}
        />
      )}
    </>
  );
}
