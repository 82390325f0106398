// @vitest-environment jsdom
import { act, Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, SourceConfig, Trace } from "../api/types";
import { callsOf, dialog, handle, resetShell } from "../testing/fakeShell";
import { click, render, settle, typeInto, type Rendered } from "../testing/render";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { projectSummary, useProjects } from "../stores/projects";
import { sessionDefaults, useSessions } from "../stores/sessions";
import { useSettings } from "../stores/settings";
import { ProjectTree } from "./ProjectTree";

const source = { kind: "sim", sim: { rateMs: 100, windowSecs: 60, variables: [] } } as unknown as SourceConfig;
const trace = (id: string, name: string): Trace => ({ id, name, source, variables: [] });
const plant = (traces: Trace[]): Project => ({ id: "p1", name: "Plant A", traces, createdAt: 0, updatedAt: 1 });

let view: Rendered | null = null;
const container = () => view!.container;
const button = (label: string) => container().querySelector<HTMLButtonElement>(`[aria-label="${label}"]`);
const texts = () => container().textContent ?? "";

function open(project: Project, autoFold = false) {
  handle("save_project", ({ project: sent }) => sent);
  handle("save_settings", ({ settings }) => settings);
  handle("delete_project", () => null);
  handle("stop_stream", () => null);
  handle("delete_trace_data", () => null);
  useProjects.setState({ projects: [projectSummary(project)], current: project, selectedTraceId: null });
  useSettings.setState({ loaded: true, autoFoldProjects: autoFold });
}

async function show() {
  view = await render(<ProjectTree />);
}

beforeEach(() => {
  resetShell();
  useSessions.setState({ sessions: {} });
});

afterEach(() => {
  view?.unmount();
  view = null;
});

describe("deleting", () => {
  it.each([
    [false, 0],
    [true, 1],
  ])("a project is deleted only when the question is answered OK (answer %s)", async (answer, deletes) => {
    open(plant([trace("t1", "Line 1")]));
    dialog.ask.mockResolvedValueOnce(answer);
    await show();
    await click(button("Delete Plant A"));
    await settle();
    expect(dialog.ask).toHaveBeenCalledWith('Delete project "Plant A"?');
    expect(callsOf("delete_project")).toHaveLength(deletes);
    expect(useProjects.getState().current === null).toBe(answer);
  });

  // A key on a button reaches the entry around it first, then the browser turns it into a click.
  const pressKey = (key: string) => async (target: HTMLElement) => {
    await act(async () => {
      target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
      target.dispatchEvent(new KeyboardEvent("keyup", { key, bubbles: true }));
      target.click();
    });
  };
  it.each([
    ["a click", (target: HTMLElement) => click(target)],
    ["Enter", pressKey("Enter")],
    ["Space", pressKey(" ")],
  ])("%s on a project's delete control asks without opening the project", async (_how, activate) => {
    open(plant([trace("t1", "Line 1")]));
    useProjects.setState({ projects: [projectSummary({ ...plant([]), id: "p2", name: "Plant B" })], current: null });
    handle("load_project", () => plant([trace("t1", "Line 1")]));
    await show();
    await activate(button("Delete Plant B")!);
    await settle();
    expect(dialog.ask).toHaveBeenCalledWith('Delete project "Plant B"?');
    expect(callsOf("load_project")).toEqual([]);
    expect(useProjects.getState().current).toBeNull();
  });

  it("Enter on a project's entry opens it", async () => {
    open(plant([trace("t1", "Line 1")]));
    useProjects.setState({ current: null });
    handle("load_project", () => plant([trace("t1", "Line 1")]));
    await show();
    const entry = container().querySelector<HTMLElement>('[role="button"]')!;
    await act(async () => void entry.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await settle();
    expect(callsOf("load_project")).toHaveLength(1);
  });

  it("the only trace of a project asks nothing and stays", async () => {
    open(plant([trace("t1", "Line 1")]));
    await show();
    await click(button("Delete Line 1"));
    await settle();
    expect(dialog.ask).not.toHaveBeenCalled();
    expect(useProjects.getState().current?.traces).toHaveLength(1);
  });

  it("a trace is deleted after OK, without selecting its row first", async () => {
    open(plant([trace("t1", "Line 1"), trace("t2", "Line 2")]));
    dialog.ask.mockResolvedValueOnce(true);
    await show();
    await click(button("Delete Line 2"));
    await settle();
    expect(dialog.ask).toHaveBeenCalledWith('Delete trace "Line 2"?');
    expect(useProjects.getState().current?.traces.map((t) => t.id)).toEqual(["t1"]);
    expect(useProjects.getState().selectedTraceId).toBeNull();
  });

  it("a trace's delete button turns only rose on hover", async () => {
    open(plant([trace("t1", "Line 1")]));
    await show();
    const hoverColours = [...button("Delete Line 1")!.classList].filter((name) => /^hover:!?text-/.test(name));
    expect(hoverColours).toEqual(["hover:text-rose-400"]);
  });
});

describe("folding and live dots", () => {
  it("auto-fold folds the project list once a project is open; the user may unfold it again", async () => {
    open(plant([trace("t1", "Line 1")]), true);
    await show();
    expect(texts()).not.toContain("1 trace");
    await click(container().querySelector("[aria-expanded]"));
    expect(texts()).toContain("1 trace");
  });

  it("the tree redraws when a live flag changes, not when a batch arrives", async () => {
    open(plant([trace("t1", "Line 1")]));
    useSessions.setState({ sessions: { t1: { ...sessionDefaults, live: true } } });
    let renders = 0;
    view = await render(
      <Profiler id="tree" onRender={() => renders++}>
        <ProjectTree />
      </Profiler>,
    );
    const dot = () => container().querySelector("li span.rounded-full")!.className;
    expect(dot()).toContain("bg-emerald-400");
    const before = renders;
    await act(async () => useSessions.getState().setLive("t1", true));
    await act(async () => useSessions.setState((state) => ({ sessions: { t1: { ...state.sessions.t1, lastTs: 5 } } })));
    expect(renders).toBe(before);
    await act(async () => useSessions.getState().setLive("t1", false));
    expect(renders).toBe(before + 1);
    expect(dot()).toContain("bg-ink-ghost");
  });
});

describe("renaming", () => {
  it("every change is saved at once; clearing the field keeps the last non-empty name", async () => {
    open(plant([trace("t1", "Line 1")]));
    await show();
    await click(button("Rename Line 1"));
    const field = container().querySelector("input")!;
    await typeInto(field, "Oven");
    await typeInto(field, "");
    await settle();
    expect(callsOf("save_project").map(({ project }) => (project as Project).traces[0].name)).toEqual(["Oven"]);
    expect(useProjects.getState().current?.traces[0].name).toBe("Oven");
  });
});

describe("the create form", () => {
  it("keeps its texts when closed with Escape, and creates with the trimmed name and description", async () => {
    open(plant([trace("t1", "Line 1")]));
    handle("create_project", ({ name, description }) => ({ ...plant([]), id: "p2", name, description }));
    await show();
    const newButton = () => [...container().querySelectorAll("button")].find((b) => b.textContent?.includes("New"))!;
    const field = (placeholder: string) =>
      container().querySelector<HTMLInputElement>(`input[placeholder="${placeholder}"]`);
    await click(newButton());
    await typeInto(field("Project name")!, "  Oven  ");
    await typeInto(field("Description (optional)")!, "   ");
    await act(async () => {
      field("Project name")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(field("Project name")).toBeNull();
    await click(newButton());
    expect(field("Project name")!.value).toBe("  Oven  ");
    await act(async () => field("Project name")!.form!.requestSubmit());
    await settle();
    expect(callsOf("create_project")).toEqual([{ name: "Oven", description: null }]);
    await click(newButton());
    expect(field("Project name")!.value).toBe("");
  });
});
