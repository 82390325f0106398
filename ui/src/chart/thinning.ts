// Drawing a long buffer point by point costs the chart far more than the
// screen can show. Thinned, each bucket of about two pixel columns keeps its
// lowest and highest point (in time order), so the drawn line looks the same.
import type { Point } from "../api/types";

export interface TimeRange {
  from: number;
  to: number;
}

/** Buffers up to this many points per bucket are drawn as they are. */
const pointsPerBucketWorthThinning = 4;

/**
 * `points` thinned for a plot of `buckets` columns showing `view`: within the
 * view one bucket spans 1/`buckets` of it, outside one spans 1/`buckets` of the
 * whole buffer. The first and last points stay (the time axis keeps its extent)
 * and a null value stays (its gap stays). Small buffers come back unchanged.
 */
export function thinForDrawing(points: Point[], view: TimeRange | null, buckets: number): Point[] {
  const count = points.length;
  if (buckets < 1 || count <= pointsPerBucketWorthThinning * buckets) return points;
  const first = points[0][0];
  const coarse = (points[count - 1][0] - first) / buckets;
  const fine = view && view.to > view.from ? (view.to - view.from) / buckets : 0;
  if (!(coarse > 0)) return points;

  // Bucket keys grow with time: coarse buckets before the view, fine ones in it, coarse ones after.
  const bucketOf = (ts: number): number => {
    if (fine > 0 && view && ts >= view.from && ts <= view.to) return buckets + 1 + Math.floor((ts - view.from) / fine);
    const coarseKey = Math.floor((ts - first) / coarse);
    return fine > 0 && view && ts > view.to ? 2 * buckets + 2 + coarseKey : coarseKey;
  };

  const kept: Point[] = [points[0]];
  let key = bucketOf(points[0][0]);
  let low = -1;
  let high = -1;
  let gap = -1;
  const flush = () => {
    const indices = [low, high, gap].filter((index, i, all) => index > 0 && all.indexOf(index) === i).sort((a, b) => a - b);
    for (const index of indices) kept.push(points[index]);
    low = high = gap = -1;
  };
  for (let i = 1; i < count - 1; i++) {
    const [ts, value] = points[i];
    const next = bucketOf(ts);
    if (next !== key) {
      flush();
      key = next;
    }
    if (value === null) {
      if (gap < 0) gap = i;
      continue;
    }
    if (low < 0 || value < (points[low][1] as number)) low = i;
    if (high < 0 || value > (points[high][1] as number)) high = i;
  }
  flush();
  kept.push(points[count - 1]);
  return kept;
}
