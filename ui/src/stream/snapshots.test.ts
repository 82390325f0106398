import { beforeEach, describe, expect, it, vi } from "vitest";
import type { WireMessage } from "../api/recordingWire";
import type { VariableMeta } from "../api/types";
import { binaryCallsOf, handle, resetShell } from "../testing/fakeShell";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { maxRetainedPoints, useSessions } from "../stores/sessions";
import { markHeldByCore, saveSnapshot } from "./snapshots";

const meta = (id: string): VariableMeta => ({ id, name: id, measureId: null, color: "#fff" });
const append = (...timestamps: number[]) =>
  timestamps.forEach((timestamp) =>
    useSessions.getState().appendBatch("t", { timestamp, samples: [{ variableId: "a", value: timestamp / 10 }] }),
  );
const sent = () => binaryCallsOf("save_recording").map(({ head, points }) => ({ series: head.series, points }));
const lastSent = () => sent().at(-1)!;

beforeEach(() => {
  resetShell();
  handle("save_recording", () => true);
  useSessions.setState({ sessions: {} });
  useSessions.getState().setSession("t", [meta("a")], 20, 60);
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("saving by change", () => {
  it("sends only the points added since the last save the core confirmed", async () => {
    append(10, 20);
    await saveSnapshot("t");
    append(30);
    await saveSnapshot("t");
    expect(sent()).toEqual([
      {
        series: [{ key: "a", id: expect.any(String), start: 0, from: 0, count: 2 }],
        points: [
          [
            [10, 1],
            [20, 2],
          ],
        ],
      },
      { series: [{ key: "a", id: sent()[0].series[0].id, start: 0, from: 2, count: 1 }], points: [[[30, 3]]] },
    ]);
  });

  it("after a failed save sends again everything the core still lacks", async () => {
    append(10);
    await saveSnapshot("t");
    handle("save_recording", () => Promise.reject({ Io: "no space left on device" }));
    append(20);
    await saveSnapshot("t");
    handle("save_recording", () => true);
    append(30);
    await saveSnapshot("t");
    expect(lastSent().series[0]).toMatchObject({ from: 1, count: 2 });
    expect(lastSent().points).toEqual([
      [
        [20, 2],
        [30, 3],
      ],
    ]);
    expect(console.warn).toHaveBeenCalledWith("failed to save trace data", "no space left on device");
  });

  it("sends the whole recording at once when the core cannot continue its own", async () => {
    append(10);
    await saveSnapshot("t");
    append(20);
    handle("save_recording", ({ head }) => (head as WireMessage["head"]).series[0].from === 0);
    await saveSnapshot("t");
    expect(
      sent()
        .slice(1)
        .map(({ series }) => series[0].from),
    ).toEqual([1, 0]);
    expect(lastSent().points).toEqual([
      [
        [10, 1],
        [20, 2],
      ],
    ]);
  });

  it("tells the core how many of the oldest points the cap dropped", async () => {
    // A second apart, so that the 60 s window stays small.
    append(...Array.from({ length: maxRetainedPoints + 2 }, (_, i) => i * 1000).slice(0, maxRetainedPoints));
    await saveSnapshot("t");
    append(maxRetainedPoints * 1000, (maxRetainedPoints + 1) * 1000);
    await saveSnapshot("t");
    expect(lastSent().series[0]).toMatchObject({ start: 2, from: maxRetainedPoints, count: 2 });
  });

  it("starts a trace's next save only when its previous one has settled", async () => {
    const answers: ((saved: boolean) => void)[] = [];
    handle("save_recording", () => new Promise<boolean>((resolve) => answers.push(resolve)));
    append(10);
    const first = saveSnapshot("t");
    await vi.waitFor(() => expect(answers).toHaveLength(1));
    append(20);
    const second = saveSnapshot("t");
    await Promise.resolve();
    expect(answers).toHaveLength(1);
    answers[0](true);
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    answers[1](true);
    await Promise.all([first, second]);
    expect(sent().map(({ series }) => [series[0].from, series[0].count])).toEqual([
      [0, 1],
      [1, 1],
    ]);
  });

  it("after a load sends no point the core already holds", async () => {
    useSessions.getState().restoreSession("t", [meta("a")], 20, 60_000, {
      lastTs: 20,
      refA: 10,
      refB: null,
      buffers: {
        a: [
          [10, 1],
          [20, 2],
        ],
      },
    });
    markHeldByCore("t", { a: "load-1" });
    await saveSnapshot("t");
    expect(binaryCallsOf("save_recording")[0].head).toMatchObject({
      refA: 10,
      series: [{ key: "a", id: "load-1", start: 0, from: 2, count: 0 }],
    });
  });
});
