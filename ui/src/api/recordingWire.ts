// The binary form in which recordings travel between the page and the core, so that no
// number passes through text: a little-endian u32 with the byte length of a JSON header,
// the header, zero bytes up to a multiple of 8, then for each series of the header its
// times and then its values, each `count` little-endian f64. A null value travels as NaN.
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

export function encodeRecording({ head, points }: WireMessage): ArrayBuffer {
  const headBytes = new TextEncoder().encode(JSON.stringify(head));
  const arraysAt = padded(lengthSize + headBytes.length);
  const total = points.reduce((size, series) => size + series.length * 16, arraysAt);
  const buffer = new ArrayBuffer(total);
  new DataView(buffer).setUint32(0, headBytes.length, true);
  new Uint8Array(buffer, lengthSize, headBytes.length).set(headBytes);
  let offset = arraysAt;
  for (const series of points) {
    const times = new Float64Array(buffer, offset, series.length);
    const values = new Float64Array(buffer, offset + series.length * 8, series.length);
    series.forEach(([time, value], i) => {
      times[i] = time;
      values[i] = value ?? NaN;
    });
    offset += series.length * 16;
  }
  return buffer;
}

/** The points of one series from its two arrays; NaN comes back as null. */
function pointsOf(times: Float64Array, values: Float64Array): Point[] {
  const points = new Array<Point>(times.length);
  for (let i = 0; i < times.length; i++) {
    const value = values[i];
    points[i] = [times[i], Number.isNaN(value) ? null : value];
  }
  return points;
}

export function decodeRecording(buffer: ArrayBuffer): WireMessage {
  const headLength = new DataView(buffer).getUint32(0, true);
  const head = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, lengthSize, headLength))) as WireHead;
  let offset = padded(lengthSize + headLength);
  const points = head.series.map(({ count }) => {
    const series = pointsOf(new Float64Array(buffer, offset, count), new Float64Array(buffer, offset + count * 8, count));
    offset += count * 16;
    return series;
  });
  return { head, points };
}
