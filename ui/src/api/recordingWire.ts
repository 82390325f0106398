// The binary form in which recordings travel between the page and the core, so that no
// number passes through text: a little-endian u32 with the byte length of a JSON header,
// the header, zero bytes up to a multiple of 8, then for each series of the header its
// times and then its values, all little-endian f64. The times open with their form: 0 and
// then `count` times, or R > 0 and then R runs of evenly spaced times, each a first time,
// a step and a length; a recording at a steady rate thus carries almost nothing but its
// values. The values are `count` f64; a null value travels as NaN.
import type { Point } from "./types";

/**
 * One variable key. Indexes count every point the recording ever appended under the key:
 * `start` is the index of the oldest point it still holds, `from` that of the first point
 * carried in the message.
 */
export interface SeriesHead {
  key: string;
  id: string;
  start: number;
  from: number;
  count: number;
}

export interface WireHead {
  traceId?: string;
  lastTs: number | null;
  refA: number | null;
  refB: number | null;
  series: SeriesHead[];
}

export interface WireMessage {
  head: WireHead;
  /** The points of each series of the head, in its order. */
  points: Point[][];
}

/** The points of one series as two number arrays; a missing value is NaN. */
export interface PointColumns {
  times: Float64Array;
  values: Float64Array;
}

/** A message to send: each series' points as point arrays or as number arrays. */
export interface OutgoingMessage {
  head: WireHead;
  points: (readonly Point[] | PointColumns)[];
}

const lengthSize = 4;
const padded = (size: number) => Math.ceil(size / 8) * 8;
const runFields = 3;
// Times are whole milliseconds; as f64 they are exact up to 2^53.
const timeLimit = 2 ** 53;

const isTime = (value: number) => Number.isInteger(value) && Math.abs(value) <= timeLimit;

/** The runs of evenly spaced times as [first, step, length, ...], or null when they would not be smaller than the times. */
function runsOf(times: Float64Array): number[] | null {
  const runs: number[] = [];
  for (let i = 0; i < times.length;) {
    const first = times[i];
    const next = i + 1 < times.length ? times[i + 1] : first;
    const step = next - first;
    // A step beyond the exact range comes out rounded (2^53 + 1 as 2^53); such times go as they are.
    if (!isTime(first) || !isTime(step) || first + step !== next) return null;
    let length = 1;
    while (i + length < times.length && times[i + length] === first + length * step) length++;
    runs.push(first, step, length);
    i += length;
    if (runs.length >= times.length) return null;
  }
  return runs;
}

/** The points as number arrays: columns as they are, point arrays copied (a missing value as NaN). */
export function columnsOf(series: readonly Point[] | PointColumns): PointColumns {
  if ("times" in series) return series;
  const times = new Float64Array(series.length);
  const values = new Float64Array(series.length);
  for (let i = 0; i < series.length; i++) {
    times[i] = series[i][0];
    values[i] = series[i][1] ?? NaN;
  }
  return { times, values };
}

export function encodeRecording({ head, points }: OutgoingMessage): ArrayBuffer {
  const headBytes = new TextEncoder().encode(JSON.stringify(head));
  const arraysAt = padded(lengthSize + headBytes.length);
  const columns = points.map(columnsOf);
  const runs = columns.map(({ times }) => runsOf(times));
  const fields = columns.reduce(
    (size, { times, values }, s) => size + 1 + (runs[s]?.length ?? times.length) + values.length,
    0,
  );
  const buffer = new ArrayBuffer(arraysAt + fields * 8);
  new DataView(buffer).setUint32(0, headBytes.length, true);
  new Uint8Array(buffer, lengthSize, headBytes.length).set(headBytes);
  const out = new Float64Array(buffer, arraysAt);
  let at = 0;
  columns.forEach(({ times, values }, s) => {
    const timesAsSent = runs[s] ?? times;
    out[at++] = runs[s] ? timesAsSent.length / runFields : 0;
    out.set(timesAsSent, at);
    at += timesAsSent.length;
    out.set(values, at);
    at += values.length;
  });
  return buffer;
}

function invalid(cause: string): Error {
  return new Error(`invalid recording data: ${cause}`);
}

/** Reads the f64 fields of the message in order, refusing to run past its end. */
class FieldReader {
  private at = 0;
  constructor(private readonly fields: Float64Array) {}

  take(count: number): Float64Array {
    if (count > this.fields.length - this.at) throw invalid("the points are cut short");
    const taken = this.fields.subarray(this.at, this.at + count);
    this.at += count;
    return taken;
  }

  get atEnd(): boolean {
    return this.at === this.fields.length;
  }
}

/** The times of one series, whichever form they travel in. */
function timesOf(reader: FieldReader, count: number): Float64Array {
  const form = reader.take(1)[0];
  if (form === 0) return reader.take(count);
  if (!Number.isInteger(form) || form < 1 || form > count) throw invalid("a wrong number of runs");
  const runs = reader.take(form * runFields);
  const times = new Float64Array(count);
  let at = 0;
  for (let r = 0; r < runs.length; r += runFields) {
    const [first, step, length] = [runs[r], runs[r + 1], runs[r + 2]];
    if (!isTime(first) || !isTime(step) || !Number.isInteger(length) || length < 1 || length > count - at) {
      throw invalid("a broken run of times");
    }
    for (let k = 0; k < length; k++) times[at++] = first + k * step;
  }
  if (at !== count) throw invalid("runs that do not hold the series' points");
  return times;
}

/** The points of one series from its two arrays; NaN comes back as null. */
function pointsOf({ times, values }: PointColumns): Point[] {
  const points = new Array<Point>(times.length);
  for (let i = 0; i < times.length; i++) {
    const value = values[i];
    points[i] = [times[i], Number.isNaN(value) ? null : value];
  }
  return points;
}

/**
 * The message with each series as number arrays over the message's own bytes (times
 * that travel as runs are spelled out): no object per point.
 */
export function decodeColumns(buffer: ArrayBuffer): { head: WireHead; columns: PointColumns[] } {
  const headLength = new DataView(buffer).getUint32(0, true);
  const head = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, lengthSize, headLength))) as WireHead;
  const arraysAt = padded(lengthSize + headLength);
  if (arraysAt > buffer.byteLength || (buffer.byteLength - arraysAt) % 8 !== 0) throw invalid("a broken length");
  const reader = new FieldReader(new Float64Array(buffer, arraysAt));
  const columns = head.series.map(({ count }) => ({ times: timesOf(reader, count), values: reader.take(count) }));
  if (!reader.atEnd) throw invalid("bytes after the last series");
  return { head, columns };
}

export function decodeRecording(buffer: ArrayBuffer): WireMessage {
  const { head, columns } = decodeColumns(buffer);
  return { head, points: columns.map(pointsOf) };
}
