// @vitest-environment jsdom
import { act, Profiler } from "react";
import { beforeEach, describe, expect, test, vi } from "vitest";
import type { Project, SourceConfig, Trace, Variable } from "../api/types";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { useProjects } from "../stores/projects";
import { useSessions } from "../stores/sessions";
import { mountPerTest } from "../testing/mountPerTest";
import { Toolbar } from "./Toolbar";

const source = { kind: "sim", sim: { rateMs: 250, windowSecs: 30, variables: [] } } as unknown as SourceConfig;
const variable = (id: string, extra: Partial<Variable> = {}): Variable => ({
  id,
  name: id,
  area: "overview",
  color: "#fff",
  visible: true,
  ...extra,
});
const trace: Trace = { id: "t", name: "T", source, variables: [variable("a", { warnThreshold: 1 })] };
const project = (traces: Trace[]): Project => ({ id: "p", name: "P", traces, createdAt: 0, updatedAt: 0 });

const mounted = mountPerTest();
const host = () => mounted.host();

beforeEach(() => useSessions.setState({ sessions: {} }));

function show(current: Project | null) {
  act(() => useProjects.setState({ current, selectedTraceId: null }));
  mounted.render(<Toolbar />);
}

const labels = () =>
  [...host().querySelectorAll("button")].map(
    (button) => `${button.getAttribute("aria-label") ?? button.textContent}${button.disabled ? " (disabled)" : ""}`,
  );
const text = () => host().textContent;

describe("Toolbar", () => {
  test.each([
    { name: "no project: only the hint", current: null, buttons: [] },
    { name: "a project without traces: a disabled Start", current: project([]), buttons: ["Start (disabled)"] },
    {
      name: "a trace without a session: files and Start",
      current: project([trace]),
      buttons: ["Import graph data", "Export graph data", "Start"],
    },
  ])("$name", ({ current, buttons }) => {
    show(current);
    expect(labels()).toEqual(buttons);
    expect(text()?.includes("Select or create a project to begin")).toBe(current === null);
    expect(text()).not.toContain("Δt");
  });

  test("a session without cursors: Measure, Find and an empty Δt; cursors show their clocks and Clear", () => {
    show(project([trace]));
    act(() => useSessions.getState().setLive("t", false));
    expect(labels()).toEqual(["Import graph data", "Export graph data", "Measure", "Find events", "Start"]);
    expect(text()).toContain("Δt —");
    act(() => useSessions.getState().moveNearestRef("t", new Date(2026, 0, 1, 10, 0, 0, 0).getTime()));
    expect(text()).toContain("A 10:00:00.000");
    expect(text()).toContain("Δt —");
    act(() => useSessions.getState().moveNearestRef("t", new Date(2026, 0, 1, 10, 0, 1, 500).getTime()));
    expect(text()).toContain("B 10:00:01.500");
    expect(text()).toContain("Δt 1.500 s");
    expect(labels()).toContain("Clear references");
    act(() => (host().querySelector('[aria-label="Clear references"]') as HTMLButtonElement).click());
    expect(text()).toContain("Δt —");
    expect(labels()).not.toContain("Clear references");
  });

  test("live: the configured rate, Follow once the user has zoomed, Stop; the alarm badge follows the values", () => {
    show(project([trace]));
    act(() =>
      useSessions.getState().setSession("t", [{ id: "a", name: "a", measureId: null, color: "#fff" }], 250, 30),
    );
    expect(text()).toContain("LIVE · 250 ms");
    expect(labels()).not.toContain("Follow");
    act(() => useSessions.getState().setFollow("t", false));
    expect(labels().slice(-2)).toEqual(["Follow", "Stop"]);
    expect(host().querySelector('[data-testid="alarm-badge"]')).toBeNull();
    act(() => useSessions.getState().appendBatch("t", { timestamp: 1, samples: [{ variableId: "a", value: 2 }] }));
    const badge = host().querySelector<HTMLElement>('[data-testid="alarm-badge"]')!;
    expect(badge.textContent).toBe("1");
    expect(badge.title).toBe("a: latest 2 ≥ warn threshold 1");
    expect(badge.className).toContain("text-amber-300");
  });

  test("a batch redraws the bar only when the alarm badge changes", () => {
    let renders = 0;
    act(() => useProjects.setState({ current: project([trace]), selectedTraceId: null }));
    mounted.render(
      <Profiler id="toolbar" onRender={() => renders++}>
        <Toolbar />
      </Profiler>,
    );
    act(() =>
      useSessions.getState().setSession("t", [{ id: "a", name: "a", measureId: null, color: "#fff" }], 250, 30),
    );
    const append = (timestamp: number, value: number) =>
      act(() => useSessions.getState().appendBatch("t", { timestamp, samples: [{ variableId: "a", value }] }));
    append(1, 0);
    const before = renders;
    append(2, 0.5);
    append(3, 0.25);
    expect(renders).toBe(before);
    append(4, 2);
    expect(renders).toBe(before + 1);
    expect(host().querySelector('[data-testid="alarm-badge"]')!.textContent).toBe("1");
  });
});
