import { useState } from "react";
import type { OpcUaVariableSpec } from "../api/types";
import { SearchIcon } from "../controls/icons";
import { IconButton } from "../dialog/IconButton";
import { OpcUaBrowser } from "../opcua/OpcUaBrowser";
import { CommitInput } from "./CommitInput";
import { textEntry } from "./entryReading";
import { newOpcUaRow } from "./newSourceRows";
import type { RowId } from "./rowEdits";
import { signalCells } from "./signalCells";
import { SourceTable, type SourceRowsProps } from "./SourceTable";
import { tcpColumns } from "./TcpVariableTable";

interface OpcUaVariableTableProps extends SourceRowsProps<OpcUaVariableSpec> {
  endpoint: string;
}

/** The nodes read from an OPC UA server; a row's node id can be picked in the browser. */
export function OpcUaVariableTable({ endpoint, ...rows }: OpcUaVariableTableProps) {
  // The row whose browser is open; the list may change while the user browses.
  const [browsing, setBrowsing] = useState<RowId | null>(null);
  return (
    <>
      <SourceTable
        {...rows}
        columns={tcpColumns}
        headers={["Id", "Name", "Node id", ""]}
        newRow={newOpcUaRow}
        cells={(row, change, id) => [
          ...signalCells(row, change),
          <div key="node" className="flex min-w-0 gap-1">
            <CommitInput
              label="Node id"
              className="min-w-0 flex-1 font-mono"
              value={row.nodeId}
              placeholder="ns=2;i=5"
              title={'OPC UA node id, e.g. "ns=2;i=5" or "ns=1;s=MyTag"'}
              read={textEntry}
              write={(nodeId) => change({ nodeId })}
            />
            <IconButton
              className="btn-ghost !px-2"
              title="Browse the OPC UA server and pick a node id"
              onClick={() => setBrowsing(id)}
            >
              <SearchIcon />
            </IconButton>
          </div>,
        ]}
      />
      {browsing !== null && (
        <OpcUaBrowser
          endpoint={endpoint}
          onClose={() => setBrowsing(null)}
          onSelect={(nodeId) => {
            void rows.onChange({ kind: "change", row: browsing, fields: { nodeId } });
            setBrowsing(null);
          }}
        />
      )}
    </>
  );
}
