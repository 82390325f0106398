// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WireHead } from "../api/recordingWire";
import type { AppSettings, Project, SourceConfig, Trace, TraceData, Variable } from "../api/types";
import { binaryCallsOf, callsOf, handle, invoke, loadAnswer, requestClose, resetShell } from "../testing/fakeShell";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { useAppInfo } from "../stores/appInfo";
import { useMeasures } from "../stores/measures";
import { projectSummary, useProjects } from "../stores/projects";
import type { PointSeries } from "../stores/recording";
import { useSessions } from "../stores/sessions";
import { useSettings } from "../stores/settings";
import { useUpdateStatus } from "../stores/updateStatus";
import { startAppFlows } from "./flows";

const source = {
  kind: "sim",
  sim: { rateMs: 50, windowSecs: 30, variables: [] },
} as unknown as SourceConfig;
const variable = (id: string, alias: string | null = null): Variable => ({
  id,
  name: `N ${id}`,
  alias,
  area: "overview",
  color: "#123456",
  visible: true,
  measureId: "temperature",
});
const trace = (id: string, variables: Variable[] = []): Trace => ({ id, name: id, source, variables });
const project = (id: string, traces: Trace[], updatedAt: number): Project => ({
  id,
  name: id,
  traces,
  createdAt: 0,
  updatedAt,
});
const recording: TraceData = {
  lastTs: 20,
  refA: 10,
  refB: null,
  buffers: {
    reactor_temp: [
      [10, 1],
      [20, 2],
    ],
  },
};

const defaults: AppSettings = {
  autoFoldProjects: true,
  retainOpcUaLocation: true,
  accent: "sky",
  customAccent: "#3b82f6",
  sidebarVisible: true,
  lastProjectId: null,
  lastTraceId: null,
  lastConfigTraceId: null,
};

let disk: Map<string, Project>;
let recordings: Map<string, TraceData>;
function fakeCore(settings: Partial<AppSettings>, ...projects: Project[]) {
  disk = new Map(projects.map((p) => [p.id, p]));
  recordings = new Map();
  handle("list_projects", () => [...disk.values()].map(projectSummary));
  handle("load_project", ({ id }) => disk.get(id as string) ?? Promise.reject({ Other: "not found" }));
  handle("delete_project", ({ id }) => void disk.delete(id as string));
  handle("get_settings", () => ({ ...defaults, ...settings }));
  handle("save_settings", ({ settings: saved }) => saved);
  handle("get_app_info", () => ({
    name: "KorvanQX",
    version: "0.1.0",
    identifier: "com.korvan.qx",
    commit: "0000000",
  }));
  handle("list_measures", () => []);
  handle("check_for_updates", () => ({ ...defaults, currentVersion: "0.1.0" }));
  handle("load_recording", ({ head }) => loadAnswer(recordings.get(traceOf(head))));
  handle("save_recording", () => true);
  handle("exit_app", () => null);
}

const traceOf = (head: unknown) => (head as WireHead).traceId as string;
const savedTraces = () => binaryCallsOf("save_recording").map(({ head }) => head.traceId);

const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};
const session = (id: string) => useSessions.getState().sessions[id];
const pointsByKey = (series: Record<string, PointSeries>) =>
  Object.fromEntries(
    Object.entries(series).map(([key, points]) => [key, Array.from({ length: points.length }, (_, i) => points.at(i))]),
  );
const root = document.documentElement;
const initial = {
  settings: useSettings.getState(),
  appInfo: useAppInfo.getState(),
  measures: useMeasures.getState(),
  updates: useUpdateStatus.getState(),
  projects: useProjects.getState(),
};

let stop: () => void = () => {};
beforeEach(() => {
  resetShell();
  useSettings.setState(initial.settings, true);
  useAppInfo.setState(initial.appInfo, true);
  useMeasures.setState(initial.measures, true);
  useUpdateStatus.setState(initial.updates, true);
  useProjects.setState(initial.projects, true);
  useSessions.setState({ sessions: {} });
  root.removeAttribute("style");
  root.removeAttribute("data-accent");
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  stop();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("start-up", () => {
  it("sends the loads in their order without waiting for each other", async () => {
    fakeCore({});
    stop = startAppFlows();
    expect(invoke.mock.calls.map(([command]) => command)).toEqual([
      "list_projects",
      "get_app_info",
      "list_measures",
      "get_settings",
      "check_for_updates",
    ]);
    await settle();
    expect(useProjects.getState().initialized).toBe(true);
    expect(useSettings.getState().loaded).toBe(true);
  });

  it.each([
    ["the remembered project and trace", { lastProjectId: "b", lastTraceId: "b2" }, "b", "b2"],
    ["the first project when the remembered one is gone", { lastProjectId: "zz", lastTraceId: "zz1" }, "a", "a1"],
    [
      "the project's first trace when the remembered trace is gone",
      { lastProjectId: "b", lastTraceId: "zz" },
      "b",
      "b1",
    ],
    ["the first project without a remembered one", {}, "a", "a1"],
  ])("selects %s", async (_name, settings, projectId, traceId) => {
    fakeCore(settings, project("a", [trace("a1")], 2), project("b", [trace("b1"), trace("b2")], 1));
    stop = startAppFlows();
    await settle();
    expect(useProjects.getState().current?.id).toBe(projectId);
    expect(useProjects.getState().selectedTraceId).toBe(traceId);
  });

  it("selects nothing without projects", async () => {
    fakeCore({});
    stop = startAppFlows();
    await settle();
    expect(useProjects.getState().current).toBeNull();
    expect(callsOf("load_project")).toEqual([]);
  });

  it("when the list comes before the settings, a second selection of the remembered project starts while the first is pending", async () => {
    fakeCore({ lastProjectId: "b" }, project("a", [trace("a1")], 2), project("b", [trace("b1")], 1));
    let answerSettings!: () => void;
    handle(
      "get_settings",
      () => new Promise((resolve) => (answerSettings = () => resolve({ ...defaults, lastProjectId: "b" }))),
    );
    let answerFirst!: () => void;
    handle("load_project", ({ id }) =>
      id === "a" ? new Promise((resolve) => (answerFirst = () => resolve(disk.get("a")))) : disk.get("b"),
    );
    stop = startAppFlows();
    await settle();
    answerSettings();
    await settle();
    answerFirst();
    await settle();
    expect(callsOf("load_project")).toEqual([{ id: "a" }, { id: "b" }]);
    // The selections are answered in their own order: the last answer decides.
    expect(useProjects.getState().current?.id).toBe("a");
  });

  it("deleting the current project makes the first remaining project current, and none when none is left", async () => {
    fakeCore({}, project("a", [trace("a1")], 2), project("b", [trace("b1")], 1));
    stop = startAppFlows();
    await settle();
    await useProjects.getState().remove("a");
    await settle();
    expect(useProjects.getState().current?.id).toBe("b");
    await useProjects.getState().remove("b");
    await settle();
    expect(useProjects.getState().current).toBeNull();
  });
});

describe("theme", () => {
  it.each([
    ["a named accent", { accent: "rose" }, "rose", null],
    ["a custom accent", { accent: "custom", customAccent: "#3b82f6" }, "custom", "#3b82f6"],
    ["an unknown accent", { accent: "teal" }, "sky", null],
  ])("applies %s once the settings have loaded", async (_name, settings, attribute, brand) => {
    fakeCore(settings);
    stop = startAppFlows();
    expect(root.dataset.accent).toBe("sky");
    await settle();
    expect(root.dataset.accent).toBe(attribute);
    expect(root.style.getPropertyValue("--brand-500") || null).toBe(brand);
  });

  it("a custom accent writes all fifteen properties, and a named one removes them again", async () => {
    fakeCore({ accent: "custom", customAccent: "#3b82f6" });
    stop = startAppFlows();
    await settle();
    expect(root.style.length).toBe(15);
    expect(root.style.getPropertyValue("--surface")).toBe("#060b14");
    await useSettings.getState().setAccent("emerald");
    expect(root.dataset.accent).toBe("emerald");
    expect(root.style.length).toBe(0);
  });
});

describe("recording restore", () => {
  const withRecording = () => {
    fakeCore({}, project("a", [trace("a1", [variable("v1", "reactor_temp"), variable("v2")]), trace("a2")], 1));
    recordings.set("a1", recording);
  };

  it("restores the selected trace's recording under the keying rule", async () => {
    withRecording();
    stop = startAppFlows();
    await settle();
    expect(session("a1")).toMatchObject({
      live: false,
      rateMs: 50,
      windowMs: 30_000,
      lastTs: 20,
      refA: 10,
      variables: [
        { id: "reactor_temp", name: "N v1", measureId: "temperature", color: "#123456" },
        { id: "v2", name: "N v2", measureId: "temperature", color: "#123456" },
      ],
    });
    // Shown and recorded: exactly the saved points.
    const { buffers, retained } = session("a1");
    expect(pointsByKey(buffers)).toEqual(recording.buffers);
    expect(pointsByKey(retained)).toEqual(recording.buffers);
  });

  it.each([
    ["a live session", () => useSessions.getState().setSession("a1", [], 100, 60), false],
    [
      "a session with recorded points",
      () => {
        useSessions.getState().setSession("a1", [{ id: "x", name: "x", measureId: null, color: "#fff" }], 100, 60);
        useSessions.getState().appendBatch("a1", { timestamp: 1, samples: [{ variableId: "x", value: 1 }] });
        useSessions.getState().setLive("a1", false);
      },
      false,
    ],
    [
      "a session that recorded nothing",
      () => {
        useSessions.getState().setSession("a1", [], 100, 60);
        useSessions.getState().setLive("a1", false);
      },
      true,
    ],
  ])("selecting a trace with %s", async (_name, prepare, restored) => {
    withRecording();
    prepare();
    stop = startAppFlows();
    await settle();
    expect(session("a1").lastTs === 20).toBe(restored);
  });

  it("drops an answer for a trace that is no longer current", async () => {
    withRecording();
    let answer!: () => void;
    handle("load_recording", ({ head }) =>
      traceOf(head) === "a1" ? new Promise((resolve) => (answer = () => resolve(loadAnswer(recording)))) : null,
    );
    stop = startAppFlows();
    await settle();
    useProjects.getState().selectTrace("a2");
    answer();
    await settle();
    expect(session("a1")).toBeUndefined();
  });

  it("ignores a failing load", async () => {
    withRecording();
    handle("load_recording", () => Promise.reject({ Io: "gone" }));
    stop = startAppFlows();
    await settle();
    expect(session("a1")).toBeUndefined();
  });
});

describe("background saves", () => {
  const liveSession = (traceId: string) => {
    useSessions.getState().setSession(traceId, [{ id: "x", name: "x", measureId: null, color: "#fff" }], 100, 60);
    useSessions.getState().appendBatch(traceId, { timestamp: 1, samples: [{ variableId: "x", value: 1 }] });
  };

  it("saves every live session every 5 s and leaves stopped ones alone", async () => {
    vi.useFakeTimers();
    fakeCore({});
    liveSession("live");
    liveSession("stopped");
    useSessions.getState().setLive("stopped", false);
    stop = startAppFlows();
    await vi.advanceTimersByTimeAsync(4999);
    expect(savedTraces()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(savedTraces()).toEqual(["live"]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(savedTraces()).toHaveLength(2);
    stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(savedTraces()).toHaveLength(2);
  });

  it("a close request saves every session and then exits", async () => {
    vi.useFakeTimers();
    fakeCore({});
    liveSession("t1");
    liveSession("t2");
    useSessions.getState().setLive("t2", false);
    stop = startAppFlows();
    await expect(requestClose()).resolves.toBe(true);
    expect(savedTraces()).toEqual(["t1", "t2"]);
    expect(callsOf("exit_app")).toHaveLength(1);
  });

  it("a close request while a save hangs exits 2000 ms later", async () => {
    vi.useFakeTimers();
    fakeCore({});
    liveSession("t1");
    handle("save_recording", () => new Promise(() => {}));
    stop = startAppFlows();
    const closing = requestClose();
    await vi.advanceTimersByTimeAsync(1999);
    expect(callsOf("exit_app")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await closing;
    expect(callsOf("exit_app")).toHaveLength(1);
  });

  it("a close request after the flows ended is not intercepted", async () => {
    fakeCore({});
    stop = startAppFlows();
    await settle();
    stop();
    await expect(requestClose()).resolves.toBe(false);
  });
});
