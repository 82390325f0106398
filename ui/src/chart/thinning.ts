// Drawing a long buffer point by point costs the chart far more than the
// screen can show. Thinned, each bucket of about two pixel columns keeps its
// lowest and highest point (in time order), so the drawn line looks the same.
//
// The chart takes what it draws as one flat typed array of time/value pairs,
// a missing value as NaN (a gap in the line): ECharts copies an array of
// point arrays point by point on every update, but takes a typed array as is.
import type { PointColumns } from "../api/recordingWire";
import { seriesColumns, type PointSeries } from "../stores/recording";

export interface TimeRange {
  from: number;
  to: number;
}

/** Buffers up to this many points per bucket are drawn as they are. */
const pointsPerBucketWorthThinning = 4;

/**
 * Flat time/value pairs, written into a scratch array that is grown as points
 * are added and kept for the next thinning: a stream thins every buffer at
 * every frame, and only the drawn pairs should be new memory each time.
 */
class FlatPoints {
  private static scratch = new Float64Array(0);
  private length = 0;

  constructor(expectedPoints: number) {
    if (FlatPoints.scratch.length < 2 * expectedPoints) FlatPoints.scratch = new Float64Array(2 * expectedPoints);
  }

  /** Adds a pair; a missing value is NaN. */
  push(ts: number, value: number): void {
    let values = FlatPoints.scratch;
    if (this.length + 2 > values.length) {
      values = new Float64Array(2 * Math.max(values.length, 2));
      values.set(FlatPoints.scratch);
      FlatPoints.scratch = values;
    }
    values[this.length++] = ts;
    values[this.length++] = value;
  }

  /** The pairs added, in an array of their own. */
  result(): Float64Array {
    return FlatPoints.scratch.slice(0, this.length);
  }
}

function flattened({ times, values }: PointColumns): Float64Array {
  const flat = new FlatPoints(times.length);
  for (let i = 0; i < times.length; i++) flat.push(times[i], values[i]);
  return flat.result();
}

/** Adds the points at the kept indices a, b, c (each -1 when unused) in index order, each once. */
function pushInOrder(flat: FlatPoints, { times, values }: PointColumns, a: number, b: number, c: number): void {
  const lowest = Math.min(a, b, c);
  const highest = Math.max(a, b, c);
  const middle = a + b + c - lowest - highest;
  if (lowest > 0) flat.push(times[lowest], values[lowest]);
  if (middle > 0 && middle !== lowest) flat.push(times[middle], values[middle]);
  if (highest > 0 && highest !== middle) flat.push(times[highest], values[highest]);
}

/**
 * `points` as the chart draws them, thinned for a plot of `buckets` columns
 * showing `view`: within the view one bucket spans 1/`buckets` of it, outside
 * one spans 1/`buckets` of the whole buffer. The first and last points stay
 * (the time axis keeps its extent) and a null value stays (its gap stays).
 * Small buffers are drawn whole.
 */
export function drawnPoints(series: PointSeries, view: TimeRange | null, buckets: number): Float64Array {
  const columns = seriesColumns(series);
  const { times, values } = columns;
  const count = times.length;
  if (buckets < 1 || count <= pointsPerBucketWorthThinning * buckets) return flattened(columns);
  const first = times[0];
  const coarse = (times[count - 1] - first) / buckets;
  if (!(coarse > 0)) return flattened(columns);
  const fine = view && view.to > view.from ? (view.to - view.from) / buckets : 0;
  const from = view?.from ?? 0;
  const to = view?.to ?? 0;

  // Bucket keys grow with time: coarse buckets before the view, fine ones in it, coarse ones after.
  const bucketOf = (ts: number): number => {
    if (fine > 0 && ts >= from && ts <= to) return buckets + 1 + Math.floor((ts - from) / fine);
    const coarseKey = Math.floor((ts - first) / coarse);
    return fine > 0 && ts > to ? 2 * buckets + 2 + coarseKey : coarseKey;
  };

  const flat = new FlatPoints(2 + 6 * buckets);
  flat.push(first, values[0]);
  let key = bucketOf(first);
  let low = -1;
  let high = -1;
  let gap = -1;
  for (let i = 1; i < count - 1; i++) {
    const next = bucketOf(times[i]);
    if (next !== key) {
      pushInOrder(flat, columns, low, high, gap);
      low = high = gap = -1;
      key = next;
    }
    const value = values[i];
    if (Number.isNaN(value)) {
      if (gap < 0) gap = i;
      continue;
    }
    if (low < 0 || value < values[low]) low = i;
    if (high < 0 || value > values[high]) high = i;
  }
  pushInOrder(flat, columns, low, high, gap);
  flat.push(times[count - 1], values[count - 1]);
  return flat.result();
}
