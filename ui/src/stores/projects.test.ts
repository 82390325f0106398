import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, SourceConfig, Trace, Variable } from "../api/types";
import { callsOf, handle, resetShell } from "../testing/fakeShell";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { currentTraceId, projectSummary, useProjects, variablePalette } from "./projects";
import { useSessions } from "./sessions";
import { useSettings } from "./settings";

const source = { kind: "sim", sim: { rateMs: 100, windowSecs: 60, variables: [] } } as unknown as SourceConfig;
const variable = (id: string, extra: Partial<Variable> = {}): Variable => ({
  id,
  name: id.toUpperCase(),
  area: "overview",
  color: "#fff",
  visible: true,
  ...extra,
});
const trace = (id: string, variables: Variable[] = []): Trace => ({ id, name: `Line ${id}`, source, variables });
const project = (id: string, traces: Trace[], updatedAt = 1): Project => ({
  id,
  name: `P ${id}`,
  traces,
  createdAt: 0,
  updatedAt,
});

// A core that keeps the projects and stamps every save.
let disk: Map<string, Project>;
let clock: number;
function fakeCore(...projects: Project[]) {
  disk = new Map(projects.map((p) => [p.id, p]));
  clock = 100;
  handle("list_projects", () => [...disk.values()].map(projectSummary));
  handle(
    "load_project",
    ({ id }) =>
      disk.get(id as string) ?? Promise.reject({ Other: `project ${id as string} not found or unreadable: gone` }),
  );
  handle("save_project", ({ project: sent }) => {
    const saved = { ...(sent as Project), updatedAt: ++clock };
    disk.set(saved.id, saved);
    return saved;
  });
  handle("delete_project", ({ id }) => void disk.delete(id as string));
  handle("add_trace", ({ projectId }) => {
    const p = disk.get(projectId as string)!;
    const saved = { ...p, traces: [...p.traces, trace(`new${clock}`)], updatedAt: ++clock };
    disk.set(saved.id, saved);
    return saved;
  });
  handle("create_project", ({ name, description }) => {
    const created: Project = {
      id: "created",
      name: name as string,
      description: description as string | null,
      traces: [],
      createdAt: 5,
      updatedAt: 5,
    };
    disk.set(created.id, created);
    return created;
  });
  handle("stop_stream", () => null);
  handle("delete_trace_data", () => null);
  handle("save_settings", ({ settings }) => settings);
}

const store = () => useProjects.getState();
const remembered = () => [useSettings.getState().lastProjectId, useSettings.getState().lastTraceId];
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const initialSettings = useSettings.getState();

beforeEach(() => {
  resetShell();
  useProjects.setState({ projects: [], current: null, selectedTraceId: null, error: null, initialized: false });
  useSettings.setState(initialSettings, true);
  useSessions.setState({ sessions: {} });
});
afterEach(() => vi.restoreAllMocks());

async function open(p: Project, traceId?: string) {
  fakeCore(p);
  await store().refresh();
  await store().select(p.id, traceId);
}

describe("selection", () => {
  it.each([
    ["a known trace", "b", "b"],
    ["an unknown trace falls back to the first", "zz", "a"],
    ["no trace id picks the first", undefined, "a"],
  ])("select with %s", async (_name, wanted, expected) => {
    await open(project("p", [trace("a"), trace("b")]), wanted);
    expect(store().selectedTraceId).toBe(expected);
    expect(currentTraceId()).toBe(expected);
    await flush();
    expect(remembered()).toEqual(["p", expected]);
  });

  it("select of a project without traces selects none", async () => {
    await open(project("p", []));
    expect(store().selectedTraceId).toBeNull();
    expect(currentTraceId()).toBeNull();
  });

  it("a failed select keeps the open project and records the error", async () => {
    await open(project("p", [trace("a")]));
    await store().select("missing");
    expect(store().current!.id).toBe("p");
    expect(store().error).toBe("project missing not found or unreadable: gone");
  });

  it("the current trace falls back to the first trace when the selection is gone", async () => {
    await open(project("p", [trace("a"), trace("b")]), "b");
    useProjects.setState({ selectedTraceId: "gone" });
    expect(currentTraceId()).toBe("a");
  });

  it("create puts the project first, opens it and remembers it without a trace", async () => {
    fakeCore(project("old", []));
    await store().refresh();
    await store().create("New");
    expect(callsOf("create_project")).toEqual([{ name: "New", description: null }]);
    expect(store().projects.map((p) => p.id)).toEqual(["created", "old"]);
    expect(store()).toMatchObject({ selectedTraceId: null, error: null });
    await flush();
    expect(remembered()).toEqual(["created", null]);
  });

  it("create passes the core's refusal on as the error", async () => {
    fakeCore();
    handle("create_project", () => Promise.reject({ Other: "project name must not be empty" }));
    await store().create(" ");
    expect(store().error).toBe("project name must not be empty");
  });

  it("refresh marks the store initialised also after a failure", async () => {
    handle("list_projects", () => Promise.reject({ Io: "no such directory" }));
    await store().refresh();
    expect(store()).toMatchObject({ initialized: true, error: "no such directory" });
  });
});

describe("remove", () => {
  it("of the open project drops its sessions and clears the selection and the remembered ids", async () => {
    await open(project("p", [trace("a"), trace("b")]));
    useSessions.getState().setLive("a", true);
    useSessions.getState().setLive("elsewhere", true);
    await flush();
    await store().remove("p");
    expect(store()).toMatchObject({ current: null, selectedTraceId: null, projects: [] });
    expect(Object.keys(useSessions.getState().sessions)).toEqual(["elsewhere"]);
    await flush();
    expect(remembered()).toEqual([null, null]);
  });

  it("of a project that is not open leaves the selection", async () => {
    const other = project("q", [trace("x")]);
    await open(project("p", [trace("a")]));
    disk.set("q", other);
    await store().refresh();
    await store().remove("q");
    expect(store()).toMatchObject({ selectedTraceId: "a" });
    expect(store().current!.id).toBe("p");
    expect(store().projects.map((p) => p.id)).toEqual(["p"]);
  });
});

describe("edits", () => {
  it("a save's answer becomes current and replaces the list entry in place", async () => {
    await open(project("p", [trace("a")]));
    await store().renameTrace("a", "  Furnace  ");
    expect(store().current!.traces[0].name).toBe("Furnace");
    expect(store().current!.updatedAt).toBe(101);
    expect(store().projects[0].updatedAt).toBe(101);
  });

  it("an answer keeps the objects of the parts the edit left as they were", async () => {
    await open(project("p", [trace("a", [variable("x"), variable("y")]), trace("b")]));
    // The real core answers with a parsed copy.
    handle("save_project", ({ project: sent }) => ({ ...structuredClone(sent as Project), updatedAt: ++clock }));
    const before = store().current!;
    await store().renameTrace("a", "Furnace");
    const after = store().current!;
    expect(after.traces[0].name).toBe("Furnace");
    expect(after.traces[0].variables).toBe(before.traces[0].variables);
    expect(after.traces[1]).toBe(before.traces[1]);
  });

  it("renameTrace with only spaces sends nothing", async () => {
    await open(project("p", [trace("a")]));
    await store().renameTrace("a", "   ");
    expect(callsOf("save_project")).toEqual([]);
  });

  it("a failed save keeps the project as saved and records the error", async () => {
    await open(project("p", [trace("a")]));
    const before = store().current;
    handle("save_project", () => Promise.reject({ Json: "invalid type: expected u16" }));
    await store().renameTrace("a", "X");
    expect(store().current).toBe(before);
    expect(store().error).toBe("invalid type: expected u16");
  });

  it("two quick edits are saved one after another, the second on the first's answer", async () => {
    await open(project("p", [trace("a"), trace("b")]));
    await Promise.all([store().renameTrace("a", "First"), store().renameTrace("b", "Second")]);
    expect(store().current!.traces.map((t) => t.name)).toEqual(["First", "Second"]);
    const sent = callsOf("save_project").map((call) => (call.project as Project).traces.map((t) => t.name));
    expect(sent).toEqual([
      ["First", "Line b"],
      ["First", "Second"],
    ]);
    expect(disk.get("p")!.traces.map((t) => t.name)).toEqual(["First", "Second"]);
  });

  it("a trace added while a save is pending survives that save", async () => {
    await open(project("p", [trace("a")]));
    await Promise.all([store().renameTrace("a", "Renamed"), store().addTrace()]);
    expect(store().current!.traces.map((t) => t.name)).toEqual(["Renamed", "Line new101"]);
    expect(store().selectedTraceId).toBe("new101");
  });

  it("a late answer for a project that is no longer open updates only its list entry", async () => {
    const other = project("q", [trace("x")]);
    await open(project("p", [trace("a")]));
    disk.set("q", other);
    await store().refresh();
    const renaming = store().renameTrace("a", "Late");
    await store().select("q");
    await renaming;
    expect(store().current!.id).toBe("q");
    expect(store().projects.find((p) => p.id === "p")!.updatedAt).toBe(disk.get("p")!.updatedAt);
  });

  it("an edit queued before the project is deleted does not write it back", async () => {
    await open(project("p", [trace("a")]));
    let release!: () => void;
    handle("save_project", () => new Promise((resolve) => (release = () => resolve(store().current))));
    const first = store().renameTrace("a", "One");
    const second = store().renameTrace("a", "Two");
    await vi.waitFor(() => expect(release).toBeDefined());
    await store().remove("p");
    release();
    await Promise.all([first, second]);
    expect(callsOf("save_project")).toHaveLength(1);
    expect(store().current).toBeNull();
  });
});

describe("traces", () => {
  it("addTrace selects the new last trace and remembers it", async () => {
    await open(project("p", [trace("a")]));
    await store().addTrace();
    expect(store().current!.traces).toHaveLength(2);
    expect(store().selectedTraceId).toBe("new100");
    expect(store().projects[0].traceCount).toBe(2);
    await flush();
    expect(remembered()).toEqual(["p", "new100"]);
  });

  it("cloneTrace inserts a deep copy right after the original, selected at once, keeping variable ids", async () => {
    const original = trace("a", [variable("v1", { alias: "reactor_temp" })]);
    original.name = "Line A";
    await open(project("p", [original, trace("b")]));
    const cloning = store().cloneTrace("a");
    const copyId = store().selectedTraceId!;
    expect(copyId).not.toBe("a");
    await cloning;
    const traces = store().current!.traces;
    expect(traces.map((t) => t.name)).toEqual(["Line A", "Line A (copy)", "Line b"]);
    expect(traces[1].id).toBe(copyId);
    expect(traces[1].variables.map((v) => v.id)).toEqual(["v1"]);
    expect(traces[1].source).not.toBe(traces[0].source);
    expect(traces[1].source).toEqual(traces[0].source);
  });

  it.each([
    ["the selected trace selects the first other one", "a", "b"],
    ["another trace leaves the selection", "c", "a"],
  ])("deleteTrace of %s", async (_name, deleted, expected) => {
    await open(project("p", [trace("a"), trace("b"), trace("c")]), "a");
    useSessions.getState().setLive(deleted, true);
    store().deleteTrace(deleted);
    expect(store().selectedTraceId).toBe(expected);
    expect(useSessions.getState().sessions[deleted]).toBeUndefined();
    expect(callsOf("stop_stream")).toEqual([{ traceId: deleted }]);
    expect(callsOf("delete_trace_data")).toEqual([{ traceId: deleted }]);
    await vi.waitFor(() => expect(store().current!.traces.map((t) => t.id)).not.toContain(deleted));
  });

  it("deleteTrace ignores failures of stop and delete of the recording", async () => {
    await open(project("p", [trace("a"), trace("b")]));
    handle("stop_stream", () => Promise.reject({ Other: "x" }));
    handle("delete_trace_data", () => Promise.reject({ Io: "y" }));
    store().deleteTrace("b");
    await vi.waitFor(() => expect(store().current!.traces).toHaveLength(1));
    expect(store().error).toBeNull();
  });
});

describe("graph variables", () => {
  it.each([
    [0, "Variable 1", variablePalette[0]],
    [3, "Variable 4", variablePalette[3]],
    [8, "Variable 9", "#38bdf8"],
  ])("addVariable on a trace with %d variables", async (count, name, color) => {
    const variables = Array.from({ length: count }, (_, i) => variable(`v${i}`));
    await open(project("p", [trace("a", variables)]));
    await store().addVariable("a");
    const added = store().current!.traces[0].variables.at(-1)!;
    expect(added).toMatchObject({ name, color, visible: true, alias: null, unit: null, measureId: null });
    expect(added.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(added.area).toBe("overview");
  });

  it("cloneVariable inserts a copy with the same alias right after the original", async () => {
    await open(project("p", [trace("a", [variable("v1", { alias: "flow" }), variable("v2")])]));
    await store().cloneVariable("a", "v1");
    const variables = store().current!.traces[0].variables;
    expect(variables.map((v) => v.name)).toEqual(["V1", "V1 (copy)", "V2"]);
    expect(variables[1]).toMatchObject({ alias: "flow" });
    expect(variables[1].id).not.toBe("v1");
  });

  it.each([
    ["an unknown trace", () => store().cloneVariable("zz", "v1")],
    ["an unknown variable", () => store().cloneVariable("a", "zz")],
    ["addVariable on an unknown trace", () => store().addVariable("zz")],
    ["cloneTrace of an unknown trace", () => store().cloneTrace("zz")],
  ])("%s sends nothing", async (_name, act) => {
    await open(project("p", [trace("a", [variable("v1")])]));
    await act();
    expect(callsOf("save_project")).toEqual([]);
  });
});
