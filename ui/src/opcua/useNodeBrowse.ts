import { useCallback, useRef, useState } from "react";
import { commandApi } from "../api/commands";
import type { OpcUaNodeInfo } from "../api/types";

/** The children of one node at a time; only the latest browse may change what is shown. */
export function useNodeBrowse() {
  const [listing, setListing] = useState<OpcUaNodeInfo[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const latest = useRef(0);

  const browse = useCallback((endpoint: string, nodeId: string) => {
    const request = ++latest.current;
    const isLatest = () => latest.current === request;
    setBusy(true);
    setError(null);
    setSelected(null);
    commandApi
      .browseOpcUaNodes(endpoint, nodeId)
      .then(
        (nodes) => {
          if (isLatest()) setListing(nodes);
        },
        (reason: unknown) => {
          if (!isLatest()) return;
          setListing([]);
          setError(String(reason));
        },
      )
      .finally(() => {
        if (isLatest()) setBusy(false);
      });
  }, []);

  return { listing, busy, error, selected, setSelected, browse };
}
