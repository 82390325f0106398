import { useEffect, useRef } from "react";
import type { Trace } from "../api/types";
import { BroomIcon, PlayIcon, StopIcon } from "../controls/icons";
import { IconButton } from "../dialog/IconButton";
import { useSessions } from "../stores/sessions";
import { useStreamLog, type LogEntry } from "../stores/streamLog";
import { LogLine } from "./LogLine";

interface LiveMessagesProps {
  trace: Trace;
  live: boolean;
  canStart: boolean;
  onStart: () => void;
  onStop: () => void;
}

const noEntries: LogEntry[] = [];

// A full log drops its oldest entry for every new one; keyed by entry, only those
// two lines change on screen instead of all 300.
const entryKeys = new WeakMap<LogEntry, number>();
let lastKey = 0;
function entryKey(entry: LogEntry): number {
  let key = entryKeys.get(entry);
  if (key === undefined) {
    key = ++lastKey;
    entryKeys.set(entry, key);
  }
  return key;
}

/** The messages the core has streamed for a trace, one timestamped line each. */
export function LiveMessages({ trace, live, canStart, onStart, onStop }: LiveMessagesProps) {
  const entries = useStreamLog((state) => state.entries[trace.id] ?? noEntries);
  const clear = useStreamLog((state) => state.clear);
  const error = useSessions((state) => state.sessions[trace.id]?.error ?? null);
  const box = useRef<HTMLDivElement>(null);

  // Follow the newest entry, also once the log is full and its count stays at the limit.
  // Scrolling measures the box, so it waits for the next frame, once however many
  // batches come before it.
  const newest = entries.at(-1);
  const scrollPending = useRef<number | null>(null);
  useEffect(() => {
    if (scrollPending.current !== null) return;
    scrollPending.current = requestAnimationFrame(() => {
      scrollPending.current = null;
      if (box.current) box.current.scrollTop = box.current.scrollHeight;
    });
  }, [newest]);
  useEffect(() => () => cancelAnimationFrame(scrollPending.current ?? 0), []);

  return (
    <section className="flex flex-col gap-1.5" aria-label="Live messages">
      <div className="flex items-center gap-2 text-[11px]">
        <span className="font-semibold tracking-wide text-ink-soft uppercase">Live messages</span>
        {live ? (
          <span className="flex items-center gap-1 text-emerald-400">
            <span className="h-1.5 w-1.5 rounded-full bg-emerald-400" />
            streaming
          </span>
        ) : (
          <span className="text-amber-400">not streaming — press Start</span>
        )}
        <span className="text-ink-faint">{`${entries.length} msg · last 300 kept`}</span>
        <span className="ml-auto flex gap-1">
          {live ? (
            <IconButton className="btn-stop !p-1.5" title="Stop streaming live data" onClick={onStop}>
              <StopIcon />
            </IconButton>
          ) : (
            <IconButton
              className="btn-start !p-1.5"
              title="Start streaming live data"
              disabled={!canStart}
              onClick={onStart}
            >
              <PlayIcon />
            </IconButton>
          )}
          <IconButton className="btn-ghost !p-1.5" title="Clear the message log" onClick={() => clear(trace.id)}>
            <BroomIcon />
          </IconButton>
        </span>
      </div>
      <div
        ref={box}
        className="h-36 overflow-auto rounded-md border border-edge p-2 font-mono text-[11px] [contain:strict]"
        data-testid="live-messages-log"
      >
        {entries.length === 0 ? (
          <p className="text-ink-faint">No messages yet — press Start to stream.</p>
        ) : (
          entries.map((entry) => <LogLine key={entryKey(entry)} entry={entry} />)
        )}
      </div>
      {error !== null && <p className="text-[11px] break-words text-rose-400">{`stream error: ${error}`}</p>}
    </section>
  );
}
