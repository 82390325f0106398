// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, SourceConfig, UpdateStatus } from "../api/types";
import { resetShell } from "../testing/fakeShell";
import { buttonNamed, click, render, type Rendered } from "../testing/render";

vi.mock("../shell", () => import("../testing/fakeShell"));
// The chart and the start-up flows have tests of their own; here only the layout counts.
vi.mock("../chart/LiveChart", () => ({ LiveChart: () => <div data-testid="live-chart" /> }));
vi.mock("./flows", () => ({ startAppFlows: () => () => {} }));

import { useProjects } from "../stores/projects";
import { useSettings } from "../stores/settings";
import { useUpdateStatus } from "../stores/updateStatus";
import { AppRoot } from "./AppRoot";

const source = { kind: "sim", sim: { rateMs: 100, windowSecs: 60, variables: [] } } as unknown as SourceConfig;
const project: Project = {
  id: "p1",
  name: "Line 4",
  traces: [{ id: "t1", name: "Trace 1", source, variables: [] }],
  createdAt: 0,
  updatedAt: 0,
};

let view: Rendered;
const has = (selector: string) => view.container.querySelector(selector) !== null;
const text = () => view.container.textContent ?? "";

beforeEach(() => {
  resetShell();
  useProjects.setState({ projects: [], current: null, selectedTraceId: null });
  useSettings.setState({ sidebarVisible: true, loaded: true });
  useUpdateStatus.setState({ status: null, checking: false });
});
afterEach(() => view.unmount());

describe("application root", () => {
  it("without a project shows the toolbar and the empty state instead of the chart", async () => {
    view = await render(<AppRoot />);
    expect(text()).toContain("No project selected");
    expect(text()).toContain("Select or create a project to begin");
    expect(has("[data-testid=live-chart]")).toBe(false);
  });

  it("with the sidebar hidden shows neither the tree nor the variables panel; the chart takes the width", async () => {
    useProjects.setState({ current: project, selectedTraceId: "t1" });
    view = await render(<AppRoot />);
    expect(has("aside")).toBe(true);
    expect(text()).toContain("Variables");
    await act(async () => useSettings.setState({ sidebarVisible: false }));
    expect(has("aside")).toBe(false);
    expect(text()).not.toContain("Traces");
    expect(has("[data-testid=live-chart]")).toBe(true);
  });

  it.each([
    [false, "General"],
    [true, "Updates"],
  ])("opens the settings at the right section (update available: %s)", async (updateAvailable, section) => {
    useUpdateStatus.setState({ status: { currentVersion: "0.1.0", updateAvailable } as UpdateStatus });
    view = await render(<AppRoot />);
    await click(buttonNamed(view.container, "Settings"));
    expect(view.container.querySelector("[role=dialog][aria-label=Settings] h3")?.textContent).toBe(section);
  });
});
