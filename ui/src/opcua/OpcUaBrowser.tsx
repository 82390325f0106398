import { useEffect, useState } from "react";
import { PlusIcon, SearchIcon } from "../controls/icons";
import { ToolDialog } from "../dialog/ToolDialog";
import { useSettings } from "../stores/settings";
import { freshPath, stepInto, storedPath, storePath, type BrowseStep } from "./browsePaths";
import { useNodeBrowse } from "./useNodeBrowse";

interface OpcUaBrowserProps {
  endpoint: string;
  onClose: () => void;
  onSelect: (nodeId: string) => void;
}

const cell = "truncate px-2 py-1";

// Name takes the width the other columns leave. The table is never narrower than those
// columns plus Name's minimum: a fixed table layout ignores a column's own minimum.
const nameMinWidth = 180;
const otherColumnWidths = [160, 184, 96, 96]; // Browse name, Node id, Class, Data type
const tableMinWidth = nameMinWidth + otherColumnWidths.reduce((sum, width) => sum + width, 0);

/** Walks an OPC UA server's address space and hands back the node id the user picks. */
export function OpcUaBrowser({ endpoint, onClose, onSelect }: OpcUaBrowserProps) {
  const retain = useSettings((state) => state.retainOpcUaLocation);
  const [fieldText, setFieldText] = useState(endpoint);
  const [browsedEndpoint, setBrowsedEndpoint] = useState(endpoint);
  const [path, setPath] = useState<BrowseStep[]>(() => (retain && storedPath(localStorage, endpoint)) || freshPath());
  const { listing, busy, error, selected, setSelected, browse } = useNodeBrowse();

  // Only the opening browses by itself; later browses follow the user's actions.
  const [opening] = useState(() => ({ endpoint, nodeId: path[path.length - 1].id }));
  useEffect(() => {
    browse(opening.endpoint, opening.nodeId);
  }, [browse, opening]);

  useEffect(() => {
    if (retain) storePath(localStorage, browsedEndpoint, path);
  }, [retain, browsedEndpoint, path]);

  function goTo(nextPath: BrowseStep[], at = browsedEndpoint) {
    setPath(nextPath);
    browse(at, nextPath[nextPath.length - 1].id);
  }

  function browseField() {
    const trimmed = fieldText.trim();
    setBrowsedEndpoint(trimmed);
    goTo(freshPath(), trimmed);
  }

  return (
    <ToolDialog title="Browse OPC UA nodes" maxWidth={768} onClose={onClose}>
      <div className="flex items-center gap-2 px-4 pt-3">
        <label className="flex min-w-0 flex-1 items-center gap-2 text-xs text-ink-soft">
          Endpoint
          <input
            className="input min-w-0 flex-1 font-mono"
            placeholder="opc.tcp://host:4840"
            value={fieldText}
            onChange={(event) => setFieldText(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") browseField();
            }}
          />
        </label>
        <button
          type="button"
          className="btn-ghost"
          title="Connect and browse the root node of this endpoint"
          onClick={browseField}
        >
          <SearchIcon /> Browse
        </button>
      </div>
      <nav className="flex items-center gap-1 px-4 py-2 text-xs" aria-label="Browse path">
        {path.map((step, index) => {
          const last = index === path.length - 1;
          return (
            <span key={index} className="flex items-center gap-1">
              {index > 0 && <span className="text-ink-ghost">›</span>}
              <button
                type="button"
                disabled={last}
                className={last ? "text-ink" : "text-brand-soft hover:underline"}
                onClick={() => goTo(path.slice(0, index + 1))}
              >
                {step.name}
              </button>
            </span>
          );
        })}
        <span className="ml-auto text-ink-faint">nodes with + have children — double-click to drill in</span>
      </nav>
      <div className="mx-4 min-h-0 flex-1 overflow-auto rounded-md border border-edge">
        <table className="w-full table-fixed text-left text-xs" style={{ minWidth: tableMinWidth }}>
          <colgroup>
            <col />
            {otherColumnWidths.map((width, index) => (
              <col key={index} style={{ width }} />
            ))}
          </colgroup>
          <thead className="sticky top-0 bg-panel text-ink-faint">
            <tr>
              <th className="px-2 py-1 font-medium">Name</th>
              <th className="px-2 py-1 font-medium">Browse name</th>
              <th className="px-2 py-1 font-medium">Node id</th>
              <th className="px-2 py-1 font-medium whitespace-nowrap">Class</th>
              <th className="px-2 py-1 font-medium whitespace-nowrap">Data type</th>
            </tr>
          </thead>
          <tbody>
            {busy ? (
              <tr>
                <td colSpan={5} className="px-2 py-2 text-ink-faint">
                  Browsing…
                </td>
              </tr>
            ) : listing.length === 0 ? (
              <tr>
                <td colSpan={5} className="px-2 py-2 text-ink-faint">
                  No child nodes.
                </td>
              </tr>
            ) : (
              listing.map((node, index) => (
                <tr
                  key={index}
                  className={`cursor-pointer select-none ${node.nodeId === selected ? "bg-brand/15" : "hover:bg-edge/40"}`}
                  onClick={() => setSelected(node.nodeId)}
                  onDoubleClick={() => goTo([...path, stepInto(node)])}
                >
                  <td className={cell}>
                    {node.hasChildren && <PlusIcon size={12} className="mr-1 inline" />}
                    {node.displayName || "—"}
                  </td>
                  <td className={cell}>{node.browseName}</td>
                  <td className={`${cell} font-mono`}>{node.nodeId}</td>
                  <td className={`${cell} whitespace-nowrap`}>{node.nodeClass}</td>
                  <td className={`${cell} whitespace-nowrap`}>{node.dataType ?? "—"}</td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
      {error !== null && <p className="px-4 pt-2 text-xs break-words text-rose-400">{error}</p>}
      <div className="flex items-center gap-2 px-4 py-3 text-xs">
        <span className="min-w-0 flex-1 truncate font-mono text-ink-soft">
          {selected === null ? "pick a node" : `selected: ${selected}`}
        </span>
        <button type="button" className="btn-ghost" onClick={onClose}>
          Cancel
        </button>
        <button
          type="button"
          className="btn-start"
          disabled={selected === null}
          title="Copy the selected node id into the Node id field"
          onClick={() => selected !== null && onSelect(selected)}
        >
          Use node
        </button>
      </div>
    </ToolDialog>
  );
}
