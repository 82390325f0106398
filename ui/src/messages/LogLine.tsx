import { memo } from "react";
import { formatClock } from "../lib/format";
import type { LogEntry } from "../stores/streamLog";

/** One log entry; entries never change, so a line is drawn once for its life. */
export const LogLine = memo(function LogLine({ entry }: { entry: LogEntry }) {
  return (
    <div className="break-all whitespace-pre-wrap">
      <span className="text-ink-faint">{formatClock(entry.ts)}</span> {entry.text}
    </div>
  );
});
