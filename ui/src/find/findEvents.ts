// The moments at which a signal starts to satisfy a comparison, and how their values read.
import type { Point } from "../api/types";
import { decimalText } from "../lib/format";
import { readerOf, type PointSeries } from "../stores/recording";
import type { FindOp, FindResult } from "../stores/sessions";

/** At most this many events are kept in a result; the total counts them all. */
export const maxStoredEvents = 500;

export const findOps: { op: FindOp; sign: string }[] = [
  { op: "gt", sign: ">" },
  { op: "eq", sign: "=" },
  { op: "lt", sign: "<" },
];

export const opSign = (op: FindOp) => findOps.find((entry) => entry.op === op)?.sign ?? "?";

// A null value (a sample the core could not represent) satisfies nothing: in plain
// comparisons null reads as 0, which would invent events at every gap.
function satisfies(value: number | null, op: FindOp, limit: number): boolean {
  if (value === null) return false;
  if (op === "gt") return value > limit;
  if (op === "lt") return value < limit;
  return value === limit;
}

/** Every point that satisfies the comparison while the point before it did not (or is the first). */
export function findEvents(points: PointSeries, op: FindOp, limit: number): Point[] {
  const series = readerOf(points);
  const events: Point[] = [];
  let previous = false;
  for (let i = 0; i < series.length; i++) {
    const value = series.value(i);
    const now = satisfies(value, op, limit);
    if (now && !previous) events.push(series.point(i));
    previous = now;
  }
  return events;
}

/** An integer as it is, anything else to 6 significant digits without trailing zeros; "—" for no value. */
export function formatEventValue(value: number | null): string {
  if (value === null || !Number.isFinite(value)) return "—";
  return decimalText(Number.isInteger(value) ? value : Number(value.toPrecision(6)));
}

export type SearchOutcome = { message: string } | { result: FindResult | null; message: string };

export const numericValueMessage = "Enter a numeric value";
export const noDataMessage = "No data yet for this signal — stream first";

/**
 * One search as the find panel runs it: `points` is the variable's window buffer at
 * this moment. A bad value only gives a message (an earlier result stays); no data
 * clears the result.
 */
export function searchEvents(
  variableId: string,
  points: PointSeries | undefined,
  op: FindOp,
  valueText: string,
): SearchOutcome {
  const text = valueText.trim();
  const limit = Number(text);
  if (text === "" || !Number.isFinite(limit)) return { message: numericValueMessage };
  if (!points || points.length === 0) return { result: null, message: noDataMessage };
  const events = findEvents(points, op, limit);
  return {
    result: { variableId, op, value: limit, events: events.slice(0, maxStoredEvents), total: events.length },
    message: "",
  };
}
