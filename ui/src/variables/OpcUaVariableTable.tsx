import { useState } from "react";
import type { OpcUaVariableSpec } from "../api/types";
import { SearchIcon } from "../controls/icons";
import { IconButton } from "../dialog/IconButton";
import { OpcUaBrowser } from "../opcua/OpcUaBrowser";
import { CommitInput } from "./CommitInput";
import { newOpcUaRow } from "./newSourceRows";
import { type SourceListEdit, textCommit, withRowChanged, withoutRow } from "./rowEdits";
import { signalCells } from "./signalCells";
import { SourceTable } from "./SourceTable";
import { tcpColumns } from "./TcpVariableTable";

interface OpcUaVariableTableProps {
  vars: OpcUaVariableSpec[];
  endpoint: string;
  /** Receives each edit, to be applied to the list as it is when the edit is saved. */
  onChange: (edit: SourceListEdit<OpcUaVariableSpec>) => void;
}

/** The nodes read from an OPC UA server; a row's node id can be picked in the browser. */
export function OpcUaVariableTable({ vars, endpoint, onChange }: OpcUaVariableTableProps) {
  const [browsingRow, setBrowsingRow] = useState<number | null>(null);
  const change = (index: number, fields: Partial<OpcUaVariableSpec>) => onChange((rows) => withRowChanged(rows, index, fields));
  return (
    <>
      <SourceTable
        columns={tcpColumns}
        headers={["Id", "Name", "Node id", ""]}
        onAdd={() => onChange((rows) => [...rows, newOpcUaRow(rows.length)])}
        onRemove={(index) => onChange((rows) => withoutRow(rows, index))}
        rows={vars.map((row, index) => [
          ...signalCells(row, (fields) => change(index, fields)),
          <div key="node" className="flex min-w-0 gap-1">
            <CommitInput
              label="Node id"
              className="min-w-0 flex-1 font-mono"
              value={row.nodeId}
              placeholder="ns=2;i=5"
              title={'OPC UA node id, e.g. "ns=2;i=5" or "ns=1;s=MyTag"'}
              commit={textCommit(row.nodeId, (nodeId) => change(index, { nodeId }))}
            />
            <IconButton className="btn-ghost !px-2" title="Browse the OPC UA server and pick a node id" onClick={() => setBrowsingRow(index)}>
              <SearchIcon />
            </IconButton>
          </div>,
        ])}
      />
      {browsingRow !== null && (
        <OpcUaBrowser
          endpoint={endpoint}
          onClose={() => setBrowsingRow(null)}
          onSelect={(nodeId) => {
            change(browsingRow, { nodeId });
            setBrowsingRow(null);
          }}
        />
      )}
    </>
  );
}
