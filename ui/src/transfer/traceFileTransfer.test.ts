// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { DataEvent, Project, SourceConfig, Trace, TraceData, TraceFile, Variable } from "../api/types";
import { binaryCallsOf, Channel, callsOf, dialog, handle, resetShell } from "../testing/fakeShell";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { useProjects } from "../stores/projects";
import { useSessions } from "../stores/sessions";
import { saveSnapshot } from "../stream/snapshots";
import { startStream } from "../stream/streamControl";
import { exportBaseName, exportGraphData, importGraphData } from "./traceFileTransfer";

const source = { kind: "sim", sim: { rateMs: 50, windowSecs: 30, variables: [] } } as unknown as SourceConfig;
const variable = (id: string, alias?: string): Variable => ({
  id,
  name: `N ${id}`,
  alias,
  area: "overview",
  color: "#123456",
  visible: true,
});
const trace: Trace = { id: "t", name: "Line 1", source, variables: [variable("old")] };
const project: Project = { id: "p", name: "P", traces: [trace], createdAt: 0, updatedAt: 0 };
const saved: TraceData = {
  lastTs: 20,
  refA: null,
  refB: null,
  buffers: {
    old: [
      [10, 1],
      [20, 2],
    ],
  },
};
const imported: TraceFile = {
  version: 1,
  name: "elsewhere",
  exportedAt: 5,
  variables: [variable("v1", "sig"), variable("v2")],
  data: {
    lastTs: 300,
    refA: 100,
    refB: 200,
    buffers: {
      sig: [
        [100, 1],
        [300, 3],
      ],
      v2: [[100, 7]],
    },
  },
};

const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};
const messages = () => dialog.message.mock.calls.map(([text]) => text);

beforeEach(() => {
  resetShell();
  useSessions.setState({ sessions: {} });
  useProjects.setState({ current: project, selectedTraceId: "t", projects: [], error: null });
  handle("load_trace_data", () => null);
  handle("export_trace_file", () => null);
  handle("stop_stream", () => null);
  handle("save_project", ({ project: sent }) => sent);
  handle("save_trace_data", () => null);
  handle("import_trace_file", () => imported);
});
afterEach(() => vi.restoreAllMocks());

describe("exportBaseName", () => {
  test.each([
    ["a/b:c", "a_b_c"],
    ['\\*?"<>|', "_______"],
    ["  Line 1  ", "Line 1"],
    ["   ", "trace"],
    ["", "trace"],
  ])("%j proposes %j", (name, base) => {
    expect(exportBaseName(name)).toBe(base);
  });
});

describe("exportGraphData", () => {
  test("writes the recording in memory rather than the saved file, to the path as chosen", async () => {
    handle("load_trace_data", () => saved);
    dialog.save.mockResolvedValueOnce("/tmp/out.trc");
    useSessions
      .getState()
      .restoreSession("t", [], 100, 60_000, { lastTs: 9, refA: 1, refB: null, buffers: { old: [[9, 4]] } });
    await exportGraphData(trace);
    expect(dialog.save.mock.calls[0][0]).toEqual({
      defaultPath: "Line 1.trc",
      filters: [{ name: "KorvanQX trace", extensions: ["trc"] }],
    });
    const [{ path, file }] = callsOf("export_trace_file");
    expect(path).toBe("/tmp/out.trc");
    expect(file).toMatchObject({
      version: 1,
      name: "Line 1",
      variables: trace.variables,
      data: { lastTs: 9, refA: 1, buffers: { old: [[9, 4]] } },
    });
    expect(messages()).toEqual([]);
  });

  test("without any recording it says so and writes nothing", async () => {
    dialog.save.mockResolvedValueOnce("/tmp/out.trc");
    await exportGraphData(trace);
    expect(messages()).toEqual(["No graph data to export for this trace."]);
    expect(callsOf("export_trace_file")).toEqual([]);
  });

  test("a refused write is reported; a cancelled dialog is silent", async () => {
    handle("load_trace_data", () => saved);
    handle("export_trace_file", () => Promise.reject({ Io: "IO error: permission denied" }));
    dialog.save.mockResolvedValueOnce("/ro/out.trc");
    await exportGraphData(trace);
    await exportGraphData(trace);
    expect(messages()).toEqual(["Export failed: IO error: permission denied"]);
  });
});

describe("importGraphData", () => {
  const question = 'Import graph data into "Line 1"? This replaces its current variables and data.';

  test("asks the exact question; Cancel changes nothing", async () => {
    dialog.open.mockResolvedValueOnce("/tmp/in.trc");
    dialog.ask.mockResolvedValueOnce(false);
    await importGraphData(trace);
    expect(dialog.ask.mock.calls[0][0]).toBe(question);
    expect(callsOf("import_trace_file")).toEqual([]);
    expect(useSessions.getState().sessions).toEqual({});
    expect(messages()).toEqual([]);
  });

  test("OK stops the stream, restores the recording, replaces the variables and saves, in that order", async () => {
    dialog.open.mockResolvedValueOnce(["/tmp/in.trc"] as unknown as string);
    dialog.ask.mockResolvedValueOnce(true);
    await importGraphData(trace);
    await settle();
    expect(callsOf("import_trace_file")).toEqual([{ path: "/tmp/in.trc" }]);
    expect(callsOf("stop_stream")).toEqual([{ traceId: "t" }]);
    const session = useSessions.getState().sessions.t;
    expect(session).toMatchObject({ live: false, rateMs: 50, windowMs: 30_000, refA: 100, refB: 200, lastTs: 300 });
    expect(session.variables.map((v) => v.id)).toEqual(["sig", "v2"]);
    expect(session.buffers).toEqual(imported.data.buffers);
    const current = useProjects.getState().current!;
    expect(current.traces[0]).toMatchObject({ name: "Line 1", source, variables: imported.variables });
    expect(callsOf("save_trace_data")).toEqual([{ traceId: "t", data: imported.data }]);
    expect(messages()).toEqual([]);
  });

  test("into a streaming trace: batches of the stopped stream neither trim nor join the imported recording", async () => {
    // An hour-old recording, far older than the trace's 30 s window.
    const now = Date.now();
    const old: TraceFile = {
      ...imported,
      data: {
        lastTs: now - 3_600_000,
        refA: null,
        refB: null,
        buffers: {
          sig: [
            [now - 3_601_000, 1],
            [now - 3_600_000, 2],
          ],
          v2: [[now - 3_600_000, 7]],
        },
      },
    };
    handle("import_trace_file", () => old);
    handle("start_stream", () => null);
    handle("save_recording", () => true);
    await startStream(project, trace);
    const channel = callsOf("start_stream")[0].channel as Channel<DataEvent>;
    const batch = (timestamp: number): DataEvent => ({
      event: "batch",
      timestamp,
      samples: [
        { variableId: "sig", value: 9 },
        { variableId: "v2", value: 9 },
      ],
    });
    channel.onmessage({ event: "metadata", variables: [{ id: "sig", name: "sig", measureId: null, color: "#fff" }] });
    channel.onmessage(batch(now - 20));

    // The stop is answered only after a batch already on its way has arrived.
    let answerStop = () => {};
    handle("stop_stream", () => new Promise<null>((resolve) => (answerStop = () => resolve(null))));
    dialog.open.mockResolvedValueOnce("/tmp/old.trc");
    dialog.ask.mockResolvedValueOnce(true);
    const importing = importGraphData(trace);
    await settle();
    expect(callsOf("stop_stream")).toEqual([{ traceId: "t" }]);
    channel.onmessage(batch(now));
    answerStop();
    await settle();
    channel.onmessage(batch(now + 20));
    channel.onmessage({ event: "stopped" });
    await importing;

    const session = useSessions.getState().sessions.t;
    expect(session.buffers).toEqual(old.data.buffers);
    expect(
      Object.fromEntries(Object.entries(session.retained).map(([key, points]) => [key, points.finitePoints()])),
    ).toEqual(old.data.buffers);
    expect(session).toMatchObject({ live: false, lastTs: old.data.lastTs });
    expect(callsOf("save_trace_data")).toEqual([{ traceId: "t", data: old.data }]);
    // The next autosave writes the imported recording and nothing of the stream.
    await saveSnapshot("t");
    const [{ head, points }] = binaryCallsOf("save_recording");
    expect(head.series.map(({ key }) => key)).toEqual(["sig", "v2"]);
    expect(points).toEqual([old.data.buffers.sig, old.data.buffers.v2]);
    expect(messages()).toEqual([]);
  });

  test("an unreadable file is reported with the core's message; a cancelled chooser is silent", async () => {
    handle("import_trace_file", () => Promise.reject({ Json: "JSON error: expected value at line 1 column 1" }));
    dialog.open.mockResolvedValueOnce("/tmp/bad.trc");
    dialog.ask.mockResolvedValueOnce(true);
    await importGraphData(trace);
    await importGraphData(trace);
    expect(messages()).toEqual(["Import failed: JSON error: expected value at line 1 column 1"]);
    expect(dialog.ask).toHaveBeenCalledTimes(1);
  });

  test("a refused recording save is reported after the variables were replaced", async () => {
    handle("save_trace_data", () => Promise.reject({ Io: "IO error: disk full" }));
    dialog.open.mockResolvedValueOnce("/tmp/in.trc");
    dialog.ask.mockResolvedValueOnce(true);
    await importGraphData(trace);
    expect(messages()).toEqual(["Import failed: IO error: disk full"]);
    expect(useProjects.getState().current!.traces[0].variables).toEqual(imported.variables);
  });
});
