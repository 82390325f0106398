import { useEffect, useMemo, useRef, useState } from "react";
import { PlayIcon, StopIcon } from "../controls/icons";
import { IconButton } from "../dialog/IconButton";
import { ToolDialog } from "../dialog/ToolDialog";
import { formatClock } from "../lib/format";
import { JsonTree } from "./JsonTree";
import { newestTelegram } from "./previewPaths";
import { useTelegramCapture } from "./useTelegramCapture";

interface TcpPreviewDialogProps {
  host: string;
  port: number;
  timeoutMs: number;
  onClose: () => void;
  onAdd: (path: string) => void;
}

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? "" : "s"}`;

/** The raw telegrams of a TCP device and the structure of the newest valid one. */
export function TcpPreviewDialog({ host, port, timeoutMs, onClose, onAdd }: TcpPreviewDialogProps) {
  const capture = useTelegramCapture({ host, port, timeoutMs });
  const { lines, running, error } = capture;
  const [added, setAdded] = useState<{ run: number; paths: string[] }>({ run: 0, paths: [] });
  const addedPaths = added.run === capture.run ? added.paths : [];
  const telegram = useMemo(() => newestTelegram(lines), [lines]);
  const linesBox = useRef<HTMLDivElement>(null);

  // Follow the newest line, also once the cap keeps the count at its limit.
  const newest = lines.at(-1);
  useEffect(() => {
    const box = linesBox.current;
    if (box) box.scrollTop = box.scrollHeight;
  }, [newest]);

  function add(path: string) {
    onAdd(path);
    setAdded({ run: capture.run, paths: [...addedPaths, path] });
  }

  let status;
  if (running) {
    status = (
      <span className="flex items-center gap-1.5 text-emerald-400">
        <span className="h-2 w-2 animate-live-pulse rounded-full bg-emerald-400" />
        {`listening on ${host}:${port} — stops after 20 s or when the device disconnects`}
      </span>
    );
  } else if (error !== null) {
    status = <span className="break-words text-rose-400">{error}</span>;
  } else if (lines.length > 0) {
    status = <span className="text-ink-soft">{`${plural(lines.length, "line")} captured`}</span>;
  } else {
    status = <span className="text-ink-soft">No telegrams received — is the device pushing data on this port?</span>;
  }

  return (
    <ToolDialog title="Preview TCP messages" maxWidth={896} onClose={onClose}>
      <div className="flex items-center gap-2 px-4 pt-3 text-xs text-ink-soft">
        <label className="flex items-center gap-1.5">
          Host
          <input className="input" style={{ width: 160 }} readOnly value={host} />
        </label>
        <label className="flex items-center gap-1.5">
          Port
          <input className="input" style={{ width: 64 }} readOnly value={port} />
        </label>
        <span>Timeout</span>
        <span className="text-ink">{`${timeoutMs} ms`}</span>
        {running ? (
          <IconButton className="btn-stop ml-auto !p-1.5" title="Stop capturing telegrams" onClick={capture.stop}>
            <StopIcon />
          </IconButton>
        ) : (
          <IconButton
            className="btn-start ml-auto !p-1.5"
            title="Connect and start capturing telegrams"
            onClick={capture.start}
          >
            <PlayIcon />
          </IconButton>
        )}
      </div>
      <div className="flex items-center gap-3 px-4 py-2 text-[11px]" data-testid="preview-status">
        <span className="min-w-0 flex-1">{status}</span>
        <span className="shrink-0 text-ink-faint">
          left: raw lines · right: last valid telegram — click a number or boolean to add it as a variable
        </span>
      </div>
      <div className="grid min-h-0 flex-1 grid-cols-2 gap-3 px-4">
        <div
          ref={linesBox}
          className="overflow-auto rounded-md border border-edge p-2 font-mono text-[11px]"
          data-testid="preview-lines"
        >
          {lines.length === 0 ? (
            <p className="text-ink-faint">Waiting for telegrams…</p>
          ) : (
            lines.map((line, index) => (
              <div
                key={index}
                className={`break-all whitespace-pre-wrap ${line.validJson ? "text-ink-soft" : "text-amber-400"}`}
                title={line.validJson ? undefined : "Not valid JSON (skipped by the connector)"}
              >
                <span className="text-ink-faint">{formatClock(line.ts)}</span> {line.text}
              </div>
            ))
          )}
        </div>
        <div
          className="overflow-auto rounded-md border border-edge p-2 font-mono text-[11px]"
          data-testid="preview-tree"
        >
          {telegram ? (
            <JsonTree label="" value={telegram.value} path="" depth={0} used={addedPaths} onAdd={add} />
          ) : (
            <p className="text-ink-faint">
              {lines.length === 0
                ? "The structure of the last telegram appears here."
                : "No valid JSON telegram received yet."}
            </p>
          )}
        </div>
      </div>
      <div className="flex items-center gap-3 px-4 py-3 text-xs">
        <span className="min-w-0 flex-1 truncate text-ink-soft">
          {addedPaths.length === 0
            ? "pick a field from the tree to add a variable"
            : `${plural(addedPaths.length, "variable")} added: ${addedPaths.join(", ")}`}
        </span>
        <button type="button" className="btn-start" onClick={onClose}>
          Done
        </button>
      </div>
    </ToolDialog>
  );
}
