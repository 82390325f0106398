import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DataEvent, Project, SourceConfig, Trace, TraceData, VariableMeta } from "../api/types";
import { Channel, binaryCallsOf, callsOf, handle, resetShell } from "../testing/fakeShell";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { useSessions } from "../stores/sessions";
import { useStreamLog } from "../stores/streamLog";
import { buildTraceFile, saveAllSnapshots, saveSnapshot, snapshotTrace } from "./snapshots";
import { streamControl } from "./streamControl";
import { sourceRateMs, sourceWindowSecs } from "./sourceTiming";

const source = (kind: SourceConfig["kind"]): SourceConfig => ({
  kind,
  sim: { rateMs: 100, windowSecs: 60, variables: [] },
  tcp: { host: "127.0.0.1", port: 5000, rateMs: 200, windowSecs: 30, timeoutMs: 3000, variables: [] },
  s7: { host: "127.0.0.2", rack: 0, slot: 1, rateMs: 300, windowSecs: 20, timeoutMs: 3000, variables: [] },
  opcua: { endpoint: "opc.tcp://127.0.0.1:4840", readMode: "poll", rateMs: 400, windowSecs: 10, variables: [] },
});
const trace = (id: string, kind: SourceConfig["kind"] = "tcp"): Trace => ({
  id,
  name: `Trace ${id}`,
  source: source(kind),
  variables: [],
});
const project: Project = { id: "p", name: "Plant", traces: [trace("t1"), trace("t2")], createdAt: 0, updatedAt: 0 };
const meta = (id: string, name = id): VariableMeta => ({ id, name, measureId: null, color: "#fff" });
const { start, stop } = streamControl;

/** The channel handed to the core with the n-th start_stream call. */
const streamChannel = (n: number) => callsOf("start_stream")[n].channel as Channel<DataEvent>;
const send = (n: number, ...messages: DataEvent[]) => messages.forEach((m) => streamChannel(n).onmessage(m));
const session = (traceId: string) => useSessions.getState().sessions[traceId];
const logTexts = (traceId: string) => (useStreamLog.getState().entries[traceId] ?? []).map((e) => e.text);

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  resetShell();
  handle("start_stream", () => null);
  handle("stop_stream", () => null);
  handle("save_recording", () => true);
  useSessions.setState({ sessions: {} });
  useStreamLog.setState({ entries: {} });
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => warn.mockRestore());

describe("source timing", () => {
  it.each([
    ["sim", 100, 60],
    ["tcp", 200, 30],
    ["s7", 300, 20],
    ["opcUa", 400, 10],
  ] as const)("%s selects its own configuration", (kind, rate, windowSecs) => {
    expect(sourceRateMs(source(kind))).toBe(rate);
    expect(sourceWindowSecs(source(kind))).toBe(windowSecs);
  });
});

describe("start", () => {
  it("routes the stream's messages into the session and the log", async () => {
    await start(project, trace("t1"));
    expect(callsOf("start_stream")[0]).toMatchObject({ projectId: "p", traceId: "t1" });
    expect(session("t1")).toBeUndefined();
    send(0, { event: "metadata", variables: [meta("a", "Temp"), meta("b")] });
    expect(session("t1")).toMatchObject({ live: true, rateMs: 200, windowMs: 30_000 });
    send(0, {
      event: "batch",
      timestamp: 42,
      samples: [
        { variableId: "a", value: 1.5 },
        { variableId: "z", value: 2 },
      ],
    });
    send(0, { event: "stopped" });
    expect(session("t1")).toMatchObject({ live: false, buffers: { a: [[42, 1.5]], b: [] }, lastTs: 42 });
    expect(logTexts("t1")).toEqual([
      "metadata \u2014 2 variables [a, b]",
      "batch t=42 \u2014 Temp=1.500  z=2.000",
      "stopped",
    ]);
  });

  it("names a batch's samples by the variables the session had before the message", async () => {
    await start(project, trace("t1"));
    send(0, { event: "batch", timestamp: 1, samples: [{ variableId: "a", value: 1 }] });
    expect(logTexts("t1")).toEqual(["batch t=1 \u2014 a=1.000"]);
    expect(session("t1")).toBeUndefined();
  });

  it("an error message ends the live state with its text", async () => {
    await start(project, trace("t1"));
    send(0, { event: "metadata", variables: [] }, { event: "error", message: "connection refused" });
    expect(session("t1")).toMatchObject({ live: false, error: "connection refused" });
    expect(logTexts("t1").at(-1)).toBe("error \u2014 connection refused");
  });

  it("a refused start gives the session the error text and leaves it not live", async () => {
    handle("start_stream", () => Promise.reject({ Other: "trace t1 not found" }));
    await start(project, trace("t1"));
    expect(session("t1")).toMatchObject({ live: false, error: "trace t1 not found" });
  });

  it("keeps the messages of two traces' streams apart", async () => {
    await start(project, trace("t1"));
    await start(project, trace("t2"));
    send(1, { event: "metadata", variables: [meta("x")] });
    send(0, { event: "metadata", variables: [meta("a")] });
    send(1, { event: "batch", timestamp: 5, samples: [{ variableId: "x", value: 1 }] });
    expect(session("t1").buffers).toEqual({});
    expect(session("t2").buffers).toEqual({ x: [[5, 1]] });
    expect(logTexts("t1")).toHaveLength(1);
    expect(logTexts("t2")).toHaveLength(2);
  });

  it("ignores the messages of a superseded stream of the same trace", async () => {
    await start(project, trace("t1"));
    send(0, { event: "metadata", variables: [meta("a")] });
    await start(project, trace("t1"));
    send(1, { event: "metadata", variables: [meta("a")] });
    send(0, { event: "batch", timestamp: 1, samples: [{ variableId: "a", value: 9 }] }, { event: "stopped" });
    send(1, { event: "batch", timestamp: 2, samples: [{ variableId: "a", value: 1 }] });
    expect(session("t1")).toMatchObject({ live: true, buffers: { a: [[2, 1]] } });
    expect(logTexts("t1")).toEqual([
      "metadata \u2014 1 variables [a]",
      "metadata \u2014 1 variables [a]",
      "batch t=2 \u2014 a=1.000",
    ]);
  });

  it("ignores the refusal of a superseded start", async () => {
    let refuse!: () => void;
    handle("start_stream", () => new Promise((_resolve, reject) => (refuse = () => reject({ Other: "superseded" }))));
    const first = start(project, trace("t1"));
    handle("start_stream", () => null);
    await start(project, trace("t1"));
    send(1, { event: "metadata", variables: [] });
    refuse();
    await first;
    expect(session("t1")).toMatchObject({ live: true, error: null });
  });

  it("logs a null sample without failing", async () => {
    await start(project, trace("t1"));
    send(
      0,
      { event: "metadata", variables: [meta("a")] },
      { event: "batch", timestamp: 3, samples: [{ variableId: "a", value: null }] },
    );
    expect(session("t1").buffers.a).toEqual([[3, null]]);
    expect(logTexts("t1")[1]).toMatch(/^batch t=3 \u2014 a=\S+$/);
  });
});

describe("stop", () => {
  it("stops, sets the session not live and saves the recording", async () => {
    await start(project, trace("t1"));
    send(
      0,
      { event: "metadata", variables: [meta("a")] },
      { event: "batch", timestamp: 7, samples: [{ variableId: "a", value: 2 }] },
    );
    await stop("t1");
    expect(callsOf("stop_stream")).toEqual([{ traceId: "t1" }]);
    expect(session("t1").live).toBe(false);
    await vi.waitFor(() => expect(binaryCallsOf("save_recording")).toHaveLength(1));
    expect(binaryCallsOf("save_recording")[0]).toEqual({
      head: {
        traceId: "t1",
        lastTs: 7,
        refA: null,
        refB: null,
        series: [{ key: "a", id: expect.any(String), start: 0, from: 0, count: 1 }],
      },
      points: [[[7, 2]]],
    });
  });

  it("saves all the same when the core fails to stop", async () => {
    await start(project, trace("t1"));
    send(
      0,
      { event: "metadata", variables: [meta("a")] },
      { event: "batch", timestamp: 7, samples: [{ variableId: "a", value: 2 }] },
    );
    handle("stop_stream", () => Promise.reject({ Other: "nope" }));
    await stop("t1");
    expect(session("t1").live).toBe(false);
    await vi.waitFor(() => expect(binaryCallsOf("save_recording")).toHaveLength(1));
  });

  it("before the first batch saves nothing", async () => {
    await start(project, trace("t1"));
    send(0, { event: "metadata", variables: [meta("a")] });
    await stop("t1");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(binaryCallsOf("save_recording")).toEqual([]);
  });

  it("keeps applying a batch that arrives after the stop", async () => {
    await start(project, trace("t1"));
    send(0, { event: "metadata", variables: [meta("a")] });
    await stop("t1");
    send(0, { event: "batch", timestamp: 8, samples: [{ variableId: "a", value: 1 }] });
    expect(session("t1").buffers.a).toEqual([[8, 1]]);
  });
});

describe("snapshots", () => {
  const restore = (traceId: string, data: TraceData) =>
    useSessions.getState().restoreSession(traceId, [], 100, 60_000, data);

  it("holds only the non-empty recorded keys and the session's times", () => {
    useSessions.getState().setSession("t", [meta("a"), meta("b")], 100, 60);
    useSessions.getState().appendBatch("t", { timestamp: 10, samples: [{ variableId: "a", value: 1 }] });
    useSessions.getState().moveNearestRef("t", 10);
    expect(snapshotTrace("t")).toEqual({ lastTs: 10, refA: 10, refB: null, buffers: { a: [[10, 1]] } });
  });

  it.each([
    ["no session", () => {}],
    ["an empty recording", () => useSessions.getState().setSession("t", [meta("a")], 100, 60)],
    ["only null values", () => restore("t", { lastTs: 1, refA: null, refB: null, buffers: { a: [[1, null]] } })],
  ])("gives none for %s", (_name, prepare) => {
    prepare();
    expect(snapshotTrace("t")).toBeNull();
  });

  it("leaves points with a null value out of what is saved", () => {
    restore("t", {
      lastTs: 3,
      refA: null,
      refB: null,
      buffers: {
        a: [
          [1, 1],
          [2, null],
          [3, 3],
        ],
        b: [[2, null]],
      },
    });
    expect(snapshotTrace("t")!.buffers).toEqual({
      a: [
        [1, 1],
        [3, 3],
      ],
    });
    expect(session("t").buffers.a).toHaveLength(3);
  });

  it("saveSnapshot without a session resolves at once and sends nothing", async () => {
    await saveSnapshot("t");
    expect(binaryCallsOf("save_recording")).toEqual([]);
  });

  it("saveSnapshot resolves after a failed save and warns", async () => {
    restore("t", { lastTs: 1, refA: null, refB: null, buffers: { a: [[1, 1]] } });
    handle("save_recording", () => Promise.reject({ Io: "read-only file system" }));
    await saveSnapshot("t");
    expect(warn).toHaveBeenCalledWith("failed to save trace data", "read-only file system");
  });

  it("saveAllSnapshots issues every save before waiting for any", async () => {
    const pending: (() => void)[] = [];
    handle("save_recording", () => new Promise<boolean>((resolve) => pending.push(() => resolve(true))));
    for (const id of ["t1", "t2", "t3"]) restore(id, { lastTs: 1, refA: null, refB: null, buffers: { a: [[1, 1]] } });
    useSessions.getState().setLive("empty", false);
    let settled = false;
    const all = saveAllSnapshots().then(() => (settled = true));
    await vi.waitFor(() => expect(pending).toHaveLength(3));
    expect(binaryCallsOf("save_recording").map((call) => call.head.traceId)).toEqual(["t1", "t2", "t3"]);
    pending.slice(0, 2).forEach((resolve) => resolve());
    await Promise.resolve();
    expect(settled).toBe(false);
    pending[2]();
    await all;
  });
});

describe("buildTraceFile", () => {
  const saved: TraceData = { lastTs: 5, refA: null, refB: null, buffers: { a: [[5, 5]] } };

  it("takes the in-memory recording", async () => {
    vi.useFakeTimers({ now: 1_700_000_000_000, toFake: ["Date"] });
    useSessions.getState().restoreSession("t1", [], 100, 60_000, saved);
    const file = await buildTraceFile(trace("t1"));
    vi.useRealTimers();
    expect(file).toEqual({ version: 1, name: "Trace t1", exportedAt: 1_700_000_000_000, variables: [], data: saved });
    expect(callsOf("load_trace_data")).toEqual([]);
  });

  it("falls back to the saved recording when the recording is empty", async () => {
    useSessions.getState().setSession("t1", [meta("a")], 100, 60);
    handle("load_trace_data", () => saved);
    expect((await buildTraceFile(trace("t1")))!.data).toEqual(saved);
    expect(callsOf("load_trace_data")).toEqual([{ traceId: "t1" }]);
  });

  it("gives none without a session and without a saved recording", async () => {
    handle("load_trace_data", () => null);
    await expect(buildTraceFile(trace("t1"))).resolves.toBeNull();
  });

  it("rejects with the error text when the saved recording cannot be read", async () => {
    handle("load_trace_data", () => Promise.reject({ Io: "permission denied" }));
    await expect(buildTraceFile(trace("t1"))).rejects.toBe("permission denied");
  });
});
