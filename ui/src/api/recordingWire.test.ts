import { describe, expect, it } from "vitest";
import { decodeRecording, encodeRecording, type WireMessage } from "./recordingWire";

describe("the binary form of recordings", () => {
  it.each([
    ["no series", { head: { traceId: "t", lastTs: null, refA: null, refB: null, series: [] }, points: [] }],
    [
      "keys of any text, exact numbers and missing values",
      {
        head: {
          lastTs: 1_765_584_000_020,
          refA: -5,
          refB: null,
          series: [
            { key: "température-1", id: "p-1", start: 3, from: 4, count: 3 },
            { key: "", id: "p-2", start: 0, from: 0, count: 0 },
          ],
        },
        points: [
          [
            [1_765_584_000_000, 0.1 + 0.2],
            [1_765_584_000_010, null],
            [1_765_584_000_020, -1e-300],
          ],
          [],
        ],
      },
    ],
  ] as [string, WireMessage][])("carries %s unchanged", (_name, message) => {
    const bytes = encodeRecording(message);
    expect(bytes.byteLength % 8).toBe(0);
    expect(decodeRecording(bytes)).toEqual(message);
  });
});
