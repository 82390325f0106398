import { memo, startTransition, useEffect, useState } from "react";
import type { Point } from "../api/types";
import { formatClock, formatDelta } from "../lib/format";
import type { FindResult } from "../stores/sessions";
import { formatEventValue, maxStoredEvents } from "./findEvents";

const columns = "grid grid-cols-[36px_88px_80px_1fr] gap-2";
// More than the list shows before it scrolls: these come with the result.
const firstRows = 20;

function EventRow({
  index,
  event,
  previous,
  onJump,
}: {
  index: number;
  event: Point;
  previous: Point | undefined;
  onJump: (ts: number) => void;
}) {
  return (
    <button
      type="button"
      className={`${columns} w-full px-2 py-0.5 text-left font-mono text-xs text-ink-soft hover:bg-edge hover:text-ink-bright`}
      title="Center the chart on this event"
      onClick={() => onJump(event[0])}
    >
      <span className="text-ink-ghost">{index + 1}</span>
      <span>{formatClock(event[0])}</span>
      <span>{formatEventValue(event[1])}</span>
      <span className="text-ink-ghost">{previous ? `+${formatDelta(event[0] - previous[0])}` : "—"}</span>
    </button>
  );
}

/**
 * Whether the rows below the first ones may be listed for this result: from the second frame
 * after it came. The first frame shows the list; the chart, which the list moved, redraws right
 * after that frame; the rows nobody sees before scrolling come last.
 */
function useRestListed(result: FindResult): boolean {
  const [listed, setListed] = useState<FindResult | null>(null);
  useEffect(() => {
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => startTransition(() => setListed(result)));
    });
    return () => cancelAnimationFrame(frame);
  }, [result]);
  return listed === result;
}

/**
 * The found events; drawn again only when the result or the jump callback changes, not per batch.
 * A new result shows its first rows at once and the rows below them in a render of their own
 * later, so that hundreds of rows nobody sees yet hold up neither the list nor the chart.
 */
export const FindResults = memo(function FindResults({
  result,
  onJump,
}: {
  result: FindResult;
  onJump: (ts: number) => void;
}) {
  const complete = useRestListed(result);
  const events = complete ? result.events : result.events.slice(0, firstRows);
  const more = result.total - result.events.length;
  return (
    <div className="max-h-44 overflow-y-auto rounded border border-edge bg-surface/40" data-testid="find-results">
      <div
        className={`${columns} border-b border-edge px-2 py-1 text-[10px] font-semibold tracking-wider text-ink-faint uppercase`}
      >
        <span>#</span>
        <span>Time</span>
        <span>Value</span>
        <span>Δt</span>
      </div>
      {events.map((event, index) => (
        <EventRow key={index} index={index} event={event} previous={events[index - 1]} onJump={onJump} />
      ))}
      {complete && more > 0 && (
        <div className="px-2 py-1 text-[11px] text-ink-ghost">
          … {more} more events (list capped at {maxStoredEvents})
        </div>
      )}
    </div>
  );
});
