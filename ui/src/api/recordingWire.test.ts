import { describe, expect, it } from "vitest";
import { readFileBytes } from "../testing/nodeFiles";
import type { Point } from "./types";
import { decodeRecording, encodeRecording, type WireMessage } from "./recordingWire";

const steady = (first: number, step: number, count: number): Point[] =>
  Array.from({ length: count }, (_, i) => [first + i * step, Math.sin(i / 7) * 1e3]);

const gapped = steady(1_765_584_000_000, 20, 1000).map(([time, value], i): Point => [
  i < 500 ? time : time + 7_000,
  i === 3 ? null : value,
]);

/** A message of the given series, keyed and numbered in order. */
function messageOf(series: Point[][]): WireMessage {
  return {
    head: {
      traceId: "t",
      lastTs: 1_765_584_000_020,
      refA: -5,
      refB: null,
      series: series.map((points, i) => ({
        key: `température-${i}`,
        id: `p-${i}`,
        start: 3,
        from: 4,
        count: points.length,
      })),
    },
    points: series,
  };
}

/** A message of one series "a" with `count` points whose data section is `fields`, f64 by f64. */
function oneSeries(count: number, fields: number[]): ArrayBuffer {
  // Given no points, the encoder writes the header alone.
  const headPart = new Uint8Array(
    encodeRecording({
      head: { lastTs: null, refA: null, refB: null, series: [{ key: "a", id: "s", start: 0, from: 0, count }] },
      points: [],
    }),
  );
  const bytes = new Uint8Array(headPart.byteLength + fields.length * 8);
  bytes.set(headPart);
  new Float64Array(bytes.buffer, headPart.byteLength).set(fields);
  return bytes.buffer;
}

describe("the binary form of recordings", () => {
  it("sends number arrays exactly as the same points in arrays", () => {
    const series = [gapped, steady(-3, 4, 2), []];
    const columns = series.map((points) => ({
      times: Float64Array.from(points, ([time]) => time),
      values: Float64Array.from(points, ([, value]) => value ?? NaN),
    }));
    const { head } = messageOf(series);
    expect(new Uint8Array(encodeRecording({ head, points: columns }))).toEqual(
      new Uint8Array(encodeRecording({ head, points: series })),
    );
  });

  it.each([
    ["no series", []],
    [
      "irregular times, exact numbers and missing values",
      [
        [
          [1_765_584_000_000, 0.1 + 0.2],
          [1_765_584_000_010, null],
          [1_765_584_000_015, -0],
          [1_765_584_000_020, -1e-300],
        ],
        [],
      ],
    ],
    ["a steady rate", [steady(1_765_584_000_000, 20, 100_000)]],
    ["a steady rate broken by a gap", [gapped]],
    ["falling times", [steady(2 ** 53 - 1000, -37, 300)]],
    ["one point, an empty series and two points", [steady(5, 0, 1), [], steady(-3, 4, 2)]],
    [
      "times at the limits of exact milliseconds",
      [
        [
          [-(2 ** 53), Number.MAX_VALUE],
          [2 ** 53, Number.MIN_VALUE],
          [0, 1],
          [0, 2],
          [0, 3],
          [0, 4],
          [0, 5],
        ],
      ],
    ],
  ] as [string, Point[][]][])("carries %s unchanged", (_name, series) => {
    const message = messageOf(series);
    const bytes = encodeRecording(message);
    expect(bytes.byteLength % 8).toBe(0);
    expect(decodeRecording(bytes)).toEqual(message);
  });

  it("carries a steady rate as little more than its values", () => {
    const bytes = encodeRecording(messageOf([steady(1_765_584_000_000, 20, 100_000)]));
    expect(bytes.byteLength).toBeLessThan(100_000 * 8 + 256);
  });

  it.each([
    ["points cut short", oneSeries(2, [0, 1, 2, 1])],
    ["bytes after the points", oneSeries(1, [0, 1, 1, 0])],
    ["more runs than points", oneSeries(1, [2, 0, 1, 1, 5, 1, 1, 1])],
    ["a fractional number of runs", oneSeries(2, [1.5, 0, 1, 2, 1, 1])],
    ["runs holding fewer points than the count", oneSeries(3, [1, 0, 1, 2, 1, 1, 1])],
    ["runs holding more points than the count", oneSeries(2, [1, 0, 1, 3, 1, 1])],
    ["a run of no points", oneSeries(2, [2, 0, 1, 0, 5, 1, 2, 1, 1])],
    ["a fractional step", oneSeries(2, [1, 0, 0.5, 2, 1, 1])],
    ["runs cut short", oneSeries(2, [1, 0, 1])],
  ])("refuses %s", (_name, bytes) => {
    expect(() => decodeRecording(bytes)).toThrow(/^invalid recording data: /);
  });

  it("reads the same data sections when they are whole", () => {
    expect(decodeRecording(oneSeries(2, [1, 0, 1, 2, 1, 1])).points).toEqual([
      [
        [0, 1],
        [1, 1],
      ],
    ]);
    expect(decodeRecording(oneSeries(2, [0, 0, 1, 1, 1])).points).toEqual([
      [
        [0, 1],
        [1, 1],
      ],
    ]);
  });
});

/** Points a quarter apart from -1, at a steady rate. */
const quarters = (first: number, step: number, count: number): Point[] =>
  Array.from({ length: count }, (_, i) => [first + i * step, i * 0.25 - 1]);

/** The message of tests/golden/recording.wire; the core's golden wire test builds the same one. */
function goldenMessage(): WireMessage {
  const start = 1_765_584_000_000;
  const regular = quarters(start, 20, 12);
  regular[2] = [regular[2][0], -0];
  regular[5] = [regular[5][0], null];
  const irregular: Point[] = [
    [start, 0.1 + 0.2],
    [start + 10, null],
    [start + 15, -0],
    [start + 40, -1e-300],
    [start + 41, 1e300],
  ];
  const gapped = quarters(start, 20, 12).map(([time, value], i): Point => [i < 6 ? time : time + 7_000, value]);
  const limits: Point[] = [
    [-(2 ** 53), Number.MAX_VALUE],
    [2 ** 53, Number.MIN_VALUE],
    [0, 1],
    [0, 2],
  ];
  // A first step one beyond the exact limit: the times travel as they are.
  const beyond = quarters(0, 1, 8).map(([time, value], i): Point => [i === 0 ? -(2 ** 53) : time, value]);
  const points = [regular, irregular, gapped, limits, beyond, []];
  const keys = ["steady", 'température "1"\t', "gapped", "limits", "beyond", "empty"];
  return {
    head: {
      traceId: "5a0e8c4b-2f1d-4b3a-8c7e-6d5f4e3a2b1c",
      lastTs: start + 300,
      refA: -50,
      refB: null,
      series: keys.map((key, s) => ({ key, id: `p-${s}`, start: s * 3, from: s * 4, count: points[s].length })),
    },
    points,
  };
}

describe("the golden recording file that the core's wire test shares", () => {
  const golden = new URL("../../../tests/golden/recording.wire", import.meta.url);

  it("is what the page writes for its message, byte for byte", async () => {
    expect(new Uint8Array(encodeRecording(goldenMessage()))).toEqual(await readFileBytes(golden));
  });

  it("reads back to the message's points", async () => {
    const bytes = await readFileBytes(golden);
    expect(bytes).toBeDefined();
    expect(decodeRecording((bytes as Uint8Array).buffer as ArrayBuffer)).toEqual(goldenMessage());
  });
});
