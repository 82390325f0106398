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

const lengthSize = 4;
const padded = (size: number) => Math.ceil(size / 8) * 8;
const runFields = 3;
// Times are whole milliseconds; as f64 they are exact up to 2^53.
const timeLimit = 2 ** 53;

const isTime = (value: number) => Number.isInteger(value) && Math.abs(value) <= timeLimit;

/** The runs of evenly spaced times as [first, step, length, ...], or null when they would not be smaller than the times. */
function runsOf(points: Point[]): number[] | null {
  const runs: number[] = [];
  for (let i = 0; i < points.length; ) {
    const first = points[i][0];
    const step = i + 1 < points.length ? points[i + 1][0] - first : 0;
    if (!isTime(first) || !isTime(step)) return null;
    let length = 1;
    while (i + length < points.length && points[i + length][0] === first + length * step) length++;
    runs.push(first, step, length);
    i += length;
    if (runs.length >= points.length) return null;
  }
  return runs;
}

export function encodeRecording({ head, points }: WireMessage): ArrayBuffer {
  const headBytes = new TextEncoder().encode(JSON.stringify(head));
  const arraysAt = padded(lengthSize + headBytes.length);
  const runs = points.map(runsOf);
  const fields = points.reduce((size, series, s) => size + 1 + (runs[s]?.length ?? series.length) + series.length, 0);
  const buffer = new ArrayBuffer(arraysAt + fields * 8);
  new DataView(buffer).setUint32(0, headBytes.length, true);
  new Uint8Array(buffer, lengthSize, headBytes.length).set(headBytes);
  const out = new Float64Array(buffer, arraysAt);
  let at = 0;
  points.forEach((series, s) => {
    const seriesRuns = runs[s];
    out[at++] = seriesRuns ? seriesRuns.length / runFields : 0;
    if (seriesRuns) {
      out.set(seriesRuns, at);
      at += seriesRuns.length;
    } else {
      for (const [time] of series) out[at++] = time;
    }
    for (const [, value] of series) out[at++] = value ?? NaN;
  });
  return buffer;
}

function invalid(cause: string): Error {
  return new Error(`invalid recording data: ${cause}`);
}

/** The times of one series as they travel, or null while not all of them have arrived. */
function timesOf(fields: Float64Array, count: number): { times: ArrayLike<number>; size: number } | null {
  if (fields.length < 1) return null;
  const form = fields[0];
  if (form === 0) return count + 1 <= fields.length ? { times: fields.subarray(1, count + 1), size: count + 1 } : null;
  if (!Number.isInteger(form) || form < 1 || form > count) throw invalid("a wrong number of runs");
  const size = 1 + form * runFields;
  if (size > fields.length) return null;
  const times = new Float64Array(count);
  let at = 0;
  for (let r = 1; r < size; r += runFields) {
    const [first, step, length] = [fields[r], fields[r + 1], fields[r + 2]];
    if (!isTime(first) || !isTime(step) || !Number.isInteger(length) || length < 1 || length > count - at) {
      throw invalid("a broken run of times");
    }
    for (let k = 0; k < length; k++) times[at++] = first + k * step;
  }
  if (at !== count) throw invalid("runs that do not hold the series' points");
  return { times, size };
}

/** The points of one series from its two arrays; NaN comes back as null. */
function pointsOf(times: ArrayLike<number>, values: Float64Array): Point[] {
  const points = new Array<Point>(times.length);
  for (let i = 0; i < times.length; i++) {
    const value = values[i];
    points[i] = [times[i], Number.isNaN(value) ? null : value];
  }
  return points;
}

/**
 * Decodes a message piece by piece as its bytes arrive: each series is turned into points
 * as soon as it is whole, so a large load is decoded while the rest is still on its way.
 */
export class RecordingDecoder {
  #bytes = new Uint8Array(1 << 16);
  #filled = 0;
  #at = 0;
  #head: WireHead | null = null;
  #points: Point[][] = [];

  /** How many bytes arrived so far. */
  get received(): number {
    return this.#filled;
  }

  push(chunk: Uint8Array): void {
    if (this.#filled + chunk.length > this.#bytes.length) {
      const grown = new Uint8Array(Math.max(this.#bytes.length * 2, this.#filled + chunk.length));
      grown.set(this.#bytes.subarray(0, this.#filled));
      this.#bytes = grown;
    }
    this.#bytes.set(chunk, this.#filled);
    this.#filled += chunk.length;
    this.#advance();
  }

  /** The whole message; refuses one that is cut short or runs on after its last series. */
  finish(): WireMessage {
    this.#advance();
    if (!this.#head || this.#points.length < this.#head.series.length) throw invalid("the message is cut short");
    if (this.#at !== this.#filled) throw invalid("bytes after the last series");
    return { head: this.#head, points: this.#points };
  }

  #advance(): void {
    if (!this.#head && !this.#readHead()) return;
    const series = (this.#head as WireHead).series;
    while (this.#points.length < series.length) {
      const { count } = series[this.#points.length];
      const fields = new Float64Array(this.#bytes.buffer, this.#at, Math.floor((this.#filled - this.#at) / 8));
      const times = timesOf(fields, count);
      if (!times || times.size + count > fields.length) return;
      this.#points.push(pointsOf(times.times, fields.subarray(times.size, times.size + count)));
      this.#at += (times.size + count) * 8;
    }
  }

  #readHead(): boolean {
    if (this.#filled < lengthSize) return false;
    const headLength = new DataView(this.#bytes.buffer).getUint32(0, true);
    const arraysAt = padded(lengthSize + headLength);
    if (this.#filled < arraysAt) return false;
    this.#head = JSON.parse(new TextDecoder().decode(this.#bytes.subarray(lengthSize, lengthSize + headLength))) as WireHead;
    this.#at = arraysAt;
    return true;
  }
}

export function decodeRecording(buffer: ArrayBuffer): WireMessage {
  const decoder = new RecordingDecoder();
  decoder.push(new Uint8Array(buffer));
  return decoder.finish();
}
