import { columnsOf, type PointColumns } from "../api/recordingWire";
import type { Point } from "../api/types";

/**
 * Points in time order as the views read them: a window buffer (an array of points) or
 * a recording. Both answer `length` and `at(i)`, negative indices counting from the end.
 */
export type PointSeries = readonly Point[] | RecordedPoints;

/** Reads a series point by point without making a point object for each. */
export interface SeriesReader {
  readonly length: number;
  time(index: number): number;
  value(index: number): number | null;
  /** The point at `index` as an object: an array's own, made anew for a recording. */
  point(index: number): Point;
}

export function readerOf(series: PointSeries): SeriesReader {
  if (series instanceof RecordedPoints) return series;
  return {
    length: series.length,
    time: (index) => series[index][0],
    value: (index) => series[index][1],
    point: (index) => series[index],
  };
}

/**
 * The series as number arrays (a missing value as NaN): a recording's own, without a
 * copy; a window's copied once. A loop over them reads plain numbers, whichever it is.
 */
export function seriesColumns(series: PointSeries): PointColumns {
  return series instanceof RecordedPoints ? series.columnsFrom(series.start) : columnsOf(series);
}

/** Number arrays grown to `size` entries, the first `kept` of `from` copied. */
function grownTo(from: Float64Array, kept: number, size: number): Float64Array {
  const grown = new Float64Array(size);
  grown.set(from.subarray(0, kept));
  return grown;
}

/**
 * The recorded points of one variable key, oldest first, holding at most `capacity`
 * points. They live in two number arrays (a missing value as NaN), so a full recording
 * is two arrays instead of one object per point; a loaded recording starts on the
 * arrays it arrived in. Appending is constant time in amortised terms: dropped points
 * are skipped by an offset and compacted away once as many were dropped as are held.
 */
export class RecordedPoints implements SeriesReader {
  private times: Float64Array;
  private values: Float64Array;
  private head = 0;
  private tail: number;
  private appended: number;

  constructor(
    readonly capacity: number,
    points: readonly Point[] = [],
  ) {
    ({ times: this.times, values: this.values } = columnsOf(points));
    this.tail = this.appended = points.length;
  }

  /** A recording on these arrays as they are (of equal length; NaN for a missing value). */
  static ofColumns(capacity: number, times: Float64Array, values: Float64Array): RecordedPoints {
    const recording = new RecordedPoints(capacity);
    recording.times = times;
    recording.values = values;
    recording.tail = recording.appended = times.length;
    return recording;
  }

  get length(): number {
    return this.tail - this.head;
  }

  /** How many points were ever appended, the starting ones included: the index after the newest. */
  get end(): number {
    return this.appended;
  }

  /** The index of the oldest point still held, counted like `end`. */
  get start(): number {
    return this.appended - this.length;
  }

  /** The time of the point at `index` (0 the oldest held), which must be held. */
  time(index: number): number {
    return this.times[this.head + index];
  }

  /** The value of the point at `index`, null where it is missing. */
  value(index: number): number | null {
    const value = this.values[this.head + index];
    return Number.isNaN(value) ? null : value;
  }

  point(index: number): Point {
    return [this.time(index), this.value(index)];
  }

  /**
   * The points from index `from` (counted like `end`) to the newest as views of the
   * recording's own arrays, valid until the next push.
   */
  columnsFrom(from: number): PointColumns {
    const first = this.head + Math.max(0, from - this.start);
    return { times: this.times.subarray(first, this.tail), values: this.values.subarray(first, this.tail) };
  }

  push([time, value]: Point): void {
    if (this.tail === this.times.length) this.makeRoom();
    this.times[this.tail] = time;
    this.values[this.tail] = value ?? NaN;
    this.tail += 1;
    this.appended += 1;
    if (this.length > this.capacity) this.head = this.tail - this.capacity;
  }

  at(index: number): Point | undefined {
    const i = index < 0 ? this.length + index : index;
    return i >= 0 && i < this.length ? this.point(i) : undefined;
  }

  /** A fresh array of the points, oldest first. */
  toArray(): Point[] {
    const points = new Array<Point>(this.length);
    for (let i = 0; i < this.length; i++) points[i] = this.point(i);
    return points;
  }

  /** The points whose value is a number, oldest first. */
  finitePoints(): Point[] {
    const points: Point[] = [];
    for (let i = this.head; i < this.tail; i++) {
      if (!Number.isNaN(this.values[i])) points.push([this.times[i], this.values[i]]);
    }
    return points;
  }

  /** Moves the held points to the front once as many were dropped as are held, else grows the arrays. */
  private makeRoom(): void {
    const held = this.length;
    if (this.head > 0 && this.head >= held) {
      this.times.copyWithin(0, this.head, this.tail);
      this.values.copyWithin(0, this.head, this.tail);
    } else {
      const size = Math.max(16, 2 * this.times.length);
      this.times = grownTo(this.times.subarray(this.head), held, size);
      this.values = grownTo(this.values.subarray(this.head), held, size);
    }
    this.head = 0;
    this.tail = held;
  }
}
