import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DataBatch, Point, TraceData, VariableMeta } from "../api/types";
import { maxRetainedPoints, sessionDefaults, useSessions } from "./sessions";

const meta = (id: string, name = id): VariableMeta => ({ id, name, measureId: null, color: "#fff" });
const batch = (timestamp: number, samples: Record<string, number | null>): DataBatch => ({
  timestamp,
  samples: Object.entries(samples).map(([variableId, value]) => ({ variableId, value })),
});
const actions = () => useSessions.getState();
const session = (traceId = "t") => useSessions.getState().sessions[traceId];
const recorded = (traceId: string, key: string) => session(traceId).retained[key]?.toArray();

beforeEach(() => {
  useSessions.setState({ sessions: {} });
});

describe("appendBatch", () => {
  it("does nothing for a trace without a session", () => {
    const listener = vi.fn();
    const unsubscribe = useSessions.subscribe(listener);
    actions().appendBatch("t", batch(1000, { a: 1 }));
    unsubscribe();
    expect(useSessions.getState().sessions).toEqual({});
    expect(listener).not.toHaveBeenCalled();
  });

  it.each([
    ["a point exactly at the cutoff stays", 40_000, [40_000, 100_000]],
    ["a point one ms older than the cutoff is dropped", 39_999, [100_000]],
  ])("%s", (_name, oldTs, expectedTimes) => {
    actions().setSession("t", [meta("a")], 100, 60);
    actions().appendBatch("t", batch(oldTs, { a: 1 }));
    actions().appendBatch("t", batch(100_000, { a: 2 }));
    expect((session().buffers.a as Point[]).map(([ts]) => ts)).toEqual(expectedTimes);
    expect(recorded("t", "a")).toEqual([
      [oldTs, 1],
      [100_000, 2],
    ]);
  });

  it("trims a variable without a sample and leaves its recording unchanged", () => {
    actions().setSession("t", [meta("a"), meta("b")], 100, 1);
    actions().appendBatch("t", batch(1000, { a: 1, b: 10 }));
    actions().appendBatch("t", batch(2500, { a: 2 }));
    expect(session().buffers).toEqual({ a: [[2500, 2]], b: [] });
    expect(recorded("t", "b")).toEqual([[1000, 10]]);
    expect(session().lastTs).toBe(2500);
  });

  it("neither draws nor records a sample of an unknown variable, and takes the first sample of a known one", () => {
    actions().setSession("t", [meta("a")], 100, 60);
    actions().appendBatch("t", {
      timestamp: 5,
      samples: [
        { variableId: "z", value: 9 },
        { variableId: "a", value: 1 },
        { variableId: "a", value: 2 },
        { variableId: "A", value: 3 },
      ],
    });
    expect(session().buffers).toEqual({ a: [[5, 1]] });
    expect(Object.keys(session().retained)).toEqual(["a"]);
  });

  it("keeps the window's keys in the order of the variables and drops stale keys from the window only", () => {
    actions().restoreSession("t", [meta("b"), meta("a")], 100, 60_000, {
      lastTs: 1,
      refA: null,
      refB: null,
      buffers: { old: [[1, 1]], a: [[1, 2]] },
    });
    actions().appendBatch("t", batch(2, { a: 3, b: 4 }));
    expect(Object.keys(session().buffers)).toEqual(["b", "a"]);
    expect(recorded("t", "old")).toEqual([[1, 1]]);
    expect(recorded("t", "a")).toEqual([
      [1, 2],
      [2, 3],
    ]);
  });

  it("appends out-of-order and duplicate batches as they arrive", () => {
    actions().setSession("t", [meta("a")], 100, 60);
    for (const ts of [1000, 900, 1000]) actions().appendBatch("t", batch(ts, { a: ts }));
    expect(session().buffers.a).toEqual([
      [1000, 1000],
      [900, 900],
      [1000, 1000],
    ]);
    expect(session().lastTs).toBe(1000);
  });

  it("stores a null value as it came", () => {
    actions().setSession("t", [meta("a")], 100, 60);
    actions().appendBatch("t", batch(1, { a: null }));
    expect(session().buffers.a).toEqual([[1, null]]);
    expect(recorded("t", "a")).toEqual([[1, null]]);
  });

  it("caps the recording at exactly the limit, dropping the oldest points, and leaves the window alone", () => {
    const full: Point[] = Array.from({ length: maxRetainedPoints }, (_, i) => [i, i]);
    actions().restoreSession("t", [meta("a")], 20, 1e12, {
      lastTs: null,
      refA: null,
      refB: null,
      buffers: { a: full },
    });
    actions().appendBatch("t", batch(maxRetainedPoints, { a: -1 }));
    actions().appendBatch("t", batch(maxRetainedPoints + 1, { a: -2 }));
    const points = recorded("t", "a");
    expect(points.length).toBe(maxRetainedPoints);
    expect(points[0]).toEqual([2, 2]);
    expect(points.at(-1)).toEqual([maxRetainedPoints + 1, -2]);
    expect(session().buffers.a.length).toBe(maxRetainedPoints + 2);
  });

  it("creates a new session record and leaves the other traces' records untouched", () => {
    actions().setSession("t", [meta("a")], 100, 60);
    actions().setSession("other", [meta("a")], 100, 60);
    const before = useSessions.getState().sessions;
    actions().appendBatch("t", batch(1, { a: 1 }));
    const after = useSessions.getState().sessions;
    expect(after).not.toBe(before);
    expect(after.t).not.toBe(before.t);
    expect(after.other).toBe(before.other);
  });
});

describe("setSession and restoreSession", () => {
  it("setSession starts a new recording and keeps measure mode, follow and the last time", () => {
    actions().setSession("t", [meta("a")], 100, 60);
    actions().appendBatch("t", batch(500, { a: 1 }));
    actions().setMeasureMode("t", true);
    actions().setFollow("t", false);
    actions().moveNearestRef("t", 100);
    actions().setFind("t", { variableId: "a", op: "gt", value: 0, events: [], total: 0 });
    actions().jumpTo("t", 100);
    actions().setError("t", "boom");
    actions().setSession("t", [meta("b")], 250, 30);
    expect(session()).toMatchObject({
      live: true,
      error: null,
      rateMs: 250,
      windowMs: 30_000,
      variables: [meta("b")],
      buffers: {},
      retained: {},
      refA: null,
      refB: null,
      measureMode: true,
      follow: false,
      lastTs: 500,
      find: null,
      jump: null,
    });
  });

  it("restoreSession makes the window the whole recording, with a separate copy as the recording", () => {
    const data: TraceData = {
      lastTs: 2000,
      refA: 1000,
      refB: 1500,
      buffers: {
        a: [
          [1000, 1],
          [2000, 2],
        ],
      },
    };
    actions().setMeasureMode("t", true);
    actions().restoreSession("t", [meta("a")], 500, 10_000, data);
    expect(session()).toMatchObject({
      live: false,
      rateMs: 500,
      windowMs: 10_000,
      buffers: data.buffers,
      refA: 1000,
      refB: 1500,
      lastTs: 2000,
      measureMode: true,
      follow: true,
    });
    actions().appendBatch("t", batch(2500, { a: 3 }));
    expect(data.buffers.a).toHaveLength(2);
    expect(recorded("t", "a")).toEqual([
      [1000, 1],
      [2000, 2],
      [2500, 3],
    ]);
  });

  it("a stream after a restore empties window and recording before its first batch", () => {
    actions().restoreSession("t", [meta("a")], 100, 60_000, {
      lastTs: 1,
      refA: null,
      refB: null,
      buffers: { a: [[1, 1]] },
    });
    actions().setSession("t", [meta("a")], 100, 60);
    actions().appendBatch("t", batch(2, { a: 2 }));
    expect(session().buffers).toEqual({ a: [[2, 2]] });
    expect(recorded("t", "a")).toEqual([[2, 2]]);
  });
});

describe("moveNearestRef", () => {
  it.each([
    ["sets A first", null, null, 5, 5, null],
    ["sets B when only A is set", 1000, null, 5, 1000, 5],
    ["moves A when it is nearer", 1000, 3000, 1999, 1999, 3000],
    ["moves A on equal distances", 1000, 3000, 2000, 2000, 3000],
    ["moves B when it is nearer", 1000, 3000, 2001, 1000, 2001],
  ])("%s", (_name, refA, refB, ts, expectedA, expectedB) => {
    actions().setSession("t", [], 100, 60);
    useSessions.setState((state) => ({ sessions: { t: { ...state.sessions.t, refA, refB } } }));
    actions().moveNearestRef("t", ts);
    expect([session().refA, session().refB]).toEqual([expectedA, expectedB]);
  });

  it("does nothing for a trace without a session", () => {
    actions().moveNearestRef("t", 5);
    expect(session()).toBeUndefined();
  });
});

describe("creation rule and no-op actions", () => {
  const find = { variableId: "a", op: "gt" as const, value: 1, events: [] as Point[], total: 0 };

  it.each([
    ["setLive false", () => actions().setLive("t", false), { live: false }],
    ["setError", () => actions().setError("t", "gone"), { error: "gone", live: false }],
    ["clearRefs", () => actions().clearRefs("t"), { refA: null }],
    ["setMeasureMode", () => actions().setMeasureMode("t", true), { measureMode: true }],
    ["setFollow", () => actions().setFollow("t", false), { follow: false }],
    ["setFind", () => actions().setFind("t", find), { find }],
    ["jumpTo", () => actions().jumpTo("t", 7), { jump: { ts: 7 } }],
  ])("%s creates a missing session from the defaults", (_name, act, expected) => {
    act();
    expect(session()).toMatchObject({ ...sessionDefaults, ...expected });
    expect(session().windowMs).toBe(60_000);
  });

  it.each([
    ["setLive with the same value", () => actions().setLive("t", true)],
    [
      "setError with the same message while not live",
      () => (actions().setError("t", "x"), actions().setError("t", "x")),
    ],
    ["clearRefs without cursors", () => actions().clearRefs("t")],
    ["setMeasureMode with the same value", () => actions().setMeasureMode("t", false)],
    ["setFollow with the same value", () => actions().setFollow("t", true)],
    ["setFind null without a result", () => actions().setFind("t", null)],
    [
      "moveNearestRef onto cursor A",
      () => (actions().moveNearestRef("t", 3), actions().moveNearestRef("t", 9), actions().moveNearestRef("t", 3)),
    ],
    ["dropSession of an unknown trace", () => actions().dropSession("unknown")],
  ])("%s notifies nobody", (_name, act) => {
    actions().setSession("t", [], 100, 60);
    act();
    const listener = vi.fn();
    const unsubscribe = useSessions.subscribe(listener);
    act();
    unsubscribe();
    expect(listener).not.toHaveBeenCalled();
  });

  it("gives every jump a number never used before, across traces", () => {
    actions().jumpTo("t1", 100);
    actions().jumpTo("t2", 100);
    actions().jumpTo("t1", 100);
    const numbers = [session("t2").jump!.n, session("t1").jump!.n];
    expect(new Set(numbers).size).toBe(2);
    expect(session("t1").jump!.n).toBeGreaterThan(session("t2").jump!.n);
  });

  it("dropSession removes only that trace", () => {
    actions().setLive("t1", true);
    actions().setLive("t2", true);
    actions().dropSession("t1");
    expect(Object.keys(useSessions.getState().sessions)).toEqual(["t2"]);
  });
});

describe("a stream of a trace without graph variables", () => {
  it("records under the source's ids", () => {
    actions().setSession("t", [meta("reactor_temp"), meta("flow")], 100, 60);
    actions().appendBatch("t", batch(1, { reactor_temp: 20.5, flow: 3 }));
    expect(Object.keys(session().buffers)).toEqual(["reactor_temp", "flow"]);
    expect(recorded("t", "reactor_temp")).toEqual([[1, 20.5]]);
  });
});
