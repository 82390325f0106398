import { formatClock, formatDelta } from "../lib/format";

/** The reference cursors as clock times and the time from A to B. */
export function CursorReadout({ refA, refB }: { refA: number | null; refB: number | null }) {
  const delta = refA !== null && refB !== null ? formatDelta(refB - refA) : "—";
  return (
    <>
      {refA !== null && (
        <span className="min-w-0 overflow-clip font-mono text-xs text-ellipsis text-amber-400">
          A {formatClock(refA)}
        </span>
      )}
      {refB !== null && (
        <span className="min-w-0 overflow-clip font-mono text-xs text-ellipsis text-brand-soft">
          B {formatClock(refB)}
        </span>
      )}
      <span
        className="rounded border border-edge-strong bg-surface px-2 py-0.5 font-mono text-xs text-emerald-400"
        title="Time delta between the two reference lines"
      >
        Δt {delta}
      </span>
    </>
  );
}
