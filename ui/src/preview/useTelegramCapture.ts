import { useCallback, useEffect, useRef, useState } from "react";
import { commandApi } from "../api/commands";
import type { TcpPreviewLine } from "../api/types";
import { withLine } from "./previewPaths";

interface Device {
  host: string;
  port: number;
  timeoutMs: number;
}

/**
 * Runs of the core's telegram capture. Each run has a fresh session id and a number;
 * lines, failures and the end of any run but the latest are ignored, so a stop
 * followed at once by a start never mixes two runs.
 */
export function useTelegramCapture({ host, port, timeoutMs }: Device) {
  const [lines, setLines] = useState<TcpPreviewLine[]>([]);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [run, setRun] = useState(0);
  const latestRun = useRef(0);
  const session = useRef<string | null>(null);

  const start = useCallback(() => {
    const thisRun = ++latestRun.current;
    const sessionId = crypto.randomUUID();
    const isLatest = () => latestRun.current === thisRun;
    session.current = sessionId;
    setRun(thisRun);
    setLines([]);
    setError(null);
    setRunning(true);
    commandApi
      .previewTcpTelegrams(sessionId, host, port, timeoutMs, (line) => {
        if (isLatest()) setLines((kept) => withLine(kept, line));
      })
      .catch((reason: unknown) => {
        if (isLatest()) setError(String(reason));
      })
      .finally(() => {
        if (!isLatest()) return;
        setRunning(false);
        if (session.current === sessionId) session.current = null;
      });
  }, [host, port, timeoutMs]);

  const stop = useCallback(() => {
    const sessionId = session.current;
    session.current = null;
    setRunning(false);
    if (sessionId !== null) commandApi.stopTcpPreview(sessionId).catch(() => {});
  }, []);

  // A run starts when the dialog opens and ends with it.
  useEffect(() => {
    start();
    return stop;
  }, [start, stop]);

  return { lines, running, error, run, start, stop };
}
