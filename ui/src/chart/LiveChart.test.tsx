// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, Variable } from "../api/types";

vi.mock("../shell", () => import("../testing/fakeShell"));

vi.mock("./echarts", async () => {
  const { fake } = await import("../testing/fakeChart");
  return { echarts: { init: () => fake.chart } };
});

import { clickSurface, drawnPoints, fake, onSurface as raiseOnSurface, resetFakeChart } from "../testing/fakeChart";
import { useProjects } from "../stores/projects";
import { useSessions } from "../stores/sessions";
import { useSettings } from "../stores/settings";
import { LiveChart } from "./LiveChart";

let resize: (height: number) => void = () => {};
class FakeResizeObserver {
  constructor(private callback: ResizeObserverCallback) {
    resize = (height) => {
      fake.element.height = height;
      this.callback(
        [{ contentRect: { width: 1000, height } } as ResizeObserverEntry],
        this as unknown as ResizeObserver,
      );
    };
  }
  observe() {}
  disconnect() {}
}

const variable = (id: string, extra: Partial<Variable> = {}): Variable => ({
  id,
  name: id,
  area: "overview",
  color: "#112233",
  visible: true,
  ...extra,
});
const project = (variables: Variable[]): Project => ({
  id: "p",
  name: "p",
  createdAt: 0,
  updatedAt: 0,
  traces: [{ id: "t", name: "t", source: {} as Project["traces"][0]["source"], variables }],
});
const session = () => useSessions.getState().sessions.t;

// Frames run when a test says so.
let frames: FrameRequestCallback[] = [];
const nextFrame = () =>
  act(() => {
    const due = frames;
    frames = [];
    due.forEach((callback) => callback(performance.now()));
  });
// A redraw that waits for the page's paint runs in a task queued from the next frame.
const afterPaint = async () => {
  nextFrame();
  await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
};
const onSurface = (name: string, offsetX: number, offsetY: number) => act(() => raiseOnSurface(name, offsetX, offsetY));
// The chart sets its pointer once ECharts has handled the move.
const pointerMove = async (offsetX: number, offsetY: number) => {
  onSurface("mousemove", offsetX, offsetY);
  await Promise.resolve();
};
const click = (offsetX: number, offsetY: number) => act(() => clickSurface(offsetX, offsetY));
const lastOption = () => fake.chart.options.at(-1)!.option as { series: { name: string; data: Float64Array }[] };

let container: HTMLDivElement;
let root: Root;
async function render(variables: Variable[]) {
  useProjects.setState({ current: project(variables), selectedTraceId: "t" });
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  await act(async () => root.render(<LiveChart />));
  await act(async () => resize(600));
  nextFrame();
}

beforeEach(() => {
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  vi.stubGlobal("ResizeObserver", FakeResizeObserver);
  frames = [];
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
  vi.stubGlobal("cancelAnimationFrame", () => {});
  resetFakeChart();
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(() => fake.element.width);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(() => fake.element.height);
  useSessions.setState({ sessions: {} });
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("LiveChart", () => {
  async function streaming() {
    await render([variable("a")]);
    act(() => useSessions.getState().setSession("t", [{ id: "a", name: "a", measureId: null, color: "#fff" }], 20, 60));
    nextFrame();
  }
  const append = (timestamp: number, value: number) =>
    act(() => useSessions.getState().appendBatch("t", { timestamp, samples: [{ variableId: "a", value }] }));
  const wholeOption = { replaceMerge: ["series", "xAxis", "yAxis", "grid"], lazyUpdate: false };

  it("redraws once per frame with the newest batch, giving the chart only the series data and the followed range", async () => {
    await streaming();
    const before = fake.chart.options.length;
    append(1000, 1);
    nextFrame();
    expect(fake.chart.options.length).toBe(before + 1);
    append(1010, 1.5);
    append(1020, 2);
    expect(fake.chart.options.length).toBe(before + 1);
    nextFrame();
    expect(fake.chart.options.length).toBe(before + 2);
    expect(fake.chart.options.at(-1)!.opts).toBeUndefined();
    const range = { startValue: 1020 - 60_000, endValue: 1020 };
    expect(lastOption()).toEqual({
      series: [{ id: "overview:0", data: expect.any(Float64Array) }],
      dataZoom: [range, range],
    });
    expect(drawnPoints()).toEqual([
      [1000, 1],
      [1010, 1.5],
      [1020, 2],
    ]);
  });

  it.each([
    ["a cursor", () => useSessions.getState().moveNearestRef("t", 1005)],
    ["follow turned off", () => useSessions.getState().setFollow("t", false)],
    ["a variable's colour", () => useProjects.setState({ current: project([variable("a", { color: "#445566" })]) })],
  ])("%s rebuilds the whole option, with the newest data", async (_name, change) => {
    await streaming();
    append(1000, 1);
    nextFrame();
    act(change);
    append(1010, 2);
    nextFrame();
    expect(fake.chart.options.at(-1)!.opts).toEqual(wholeOption);
    expect(drawnPoints()).toEqual([
      [1000, 1],
      [1010, 2],
    ]);
    append(1020, 3);
    nextFrame();
    expect(fake.chart.options.at(-1)!.opts).toBeUndefined();
  });

  it("reads the theme colours again only when the accent changes, and then draws the whole option with them", async () => {
    await streaming();
    const styles = vi.spyOn(window, "getComputedStyle");
    document.documentElement.style.setProperty("--ink-faint", "#010203");
    append(1000, 1);
    nextFrame();
    append(1010, 2);
    nextFrame();
    expect(styles).not.toHaveBeenCalled();
    expect(fake.chart.options.at(-1)!.opts).toBeUndefined();
    act(() => useSettings.setState({ accent: useSettings.getState().accent === "rose" ? "sky" : "rose" }));
    nextFrame();
    expect(fake.chart.options.at(-1)!.opts).toEqual(wholeOption);
    const { xAxis } = fake.chart.options.at(-1)!.option as { xAxis: { axisLine: { lineStyle: { color: string } } }[] };
    expect(xAxis[0].axisLine.lineStyle.color).toBe("#010203");
    document.documentElement.style.removeProperty("--ink-faint");
  });

  it("a change of the trace that draws nothing new (its name, its source) keeps giving only the data", async () => {
    await streaming();
    append(1000, 1);
    nextFrame();
    const current = useProjects.getState().current!;
    act(() =>
      useProjects.setState({
        current: {
          ...current,
          traces: current.traces.map((trace) => ({ ...trace, name: "renamed", source: { ...trace.source } })),
        },
      }),
    );
    append(1010, 2);
    nextFrame();
    expect(fake.chart.options.at(-1)!.opts).toBeUndefined();
  });

  it("draws a recording restored before the chart's first redraw", async () => {
    const points: [number, number][] = [
      [1000, 1],
      [2000, 2],
    ];
    act(() =>
      useSessions.getState().restoreSession("t", [{ id: "a", name: "a", measureId: null, color: "#fff" }], 20, 60_000, {
        lastTs: 2000,
        refA: null,
        refB: null,
        buffers: { a: points },
      }),
    );
    await render([variable("a")]);
    expect(drawnPoints()).toEqual(points);
  });

  it("a user zoom turns follow off; the chart's own jump does not count as one", async () => {
    await render([variable("a")]);
    act(() => useSessions.getState().setLive("t", true));
    act(() => fake.chart.handlers.get("datazoom")!());
    expect(session().follow).toBe(false);
  });

  /** A recording of 100,000 points of variable "a", restored while the chart shows `zoomWindow`. */
  async function restoreLongRecording(zoomWindow: [number, number]) {
    await render([variable("a")]);
    const points = Array.from({ length: 100_000 }, (_, i) => [i * 10, Math.sin(i)] as [number, number]);
    fake.chart.zoomWindow = zoomWindow;
    act(() =>
      useSessions.getState().restoreSession("t", [{ id: "a", name: "a", measureId: null, color: "#fff" }], 20, 60_000, {
        lastTs: null,
        refA: null,
        refB: null,
        buffers: { a: points },
      }),
    );
    nextFrame();
    return points;
  }

  it("a cursor placed on a long recording is drawn at once, with the points already thinned", async () => {
    await restoreLongRecording([0, 999_990]);
    const before = lastOption().series[0].data;
    act(() => useSessions.getState().setMeasureMode("t", true));
    const redraws = fake.chart.options.length;
    click(100, 300);
    expect(session().refA).toBe(1000);
    expect(fake.chart.options.length).toBe(redraws + 1);
    expect(lastOption().series[0].data).toBe(before);
  });

  it("a find that moves the chart is drawn once the page has painted, once, at the new size, with its markers", async () => {
    await restoreLongRecording([0, 999_990]);
    const redraws = fake.chart.options.length;
    const resizes = fake.chart.resizes;
    // The list opens above the chart in the same update that sets the result.
    fake.element.height = 420;
    act(() =>
      useSessions.getState().setFind("t", { variableId: "a", op: "gt", value: 0, events: [[5000, 1]], total: 1 }),
    );
    expect(fake.chart.options.length).toBe(redraws);
    // A cursor placed meanwhile is drawn with it, not on its own at the old size.
    act(() => useSessions.getState().moveNearestRef("t", 2000));
    expect(fake.chart.options.length).toBe(redraws);
    await afterPaint();
    expect(fake.chart.options.length).toBe(redraws + 1);
    expect(fake.chart.options.at(-1)!.opts).toMatchObject({ lazyUpdate: true });
    expect(fake.chart.resizes).toBe(resizes + 1);
    expect(fake.chart.size).toEqual({ width: 1000, height: 420 });
    const option = lastOption() as unknown as {
      grid: { top: number; height: number }[];
      series: { id: string; data: unknown[] }[];
    };
    expect(option.grid.at(-1)!.top + option.grid.at(-1)!.height).toBeLessThanOrEqual(420);
    expect(option.series.find((s) => s.id === "__find__")!.data).toEqual([[5000, NaN]]);
    expect(JSON.stringify(option.series)).toContain('"xAxis":2000');
    // The layout reports the size the redraw already drew at.
    await act(async () => resize(420));
    nextFrame();
    expect(fake.chart.options.length).toBe(redraws + 1);
  });

  it("a resize alone redraws once, at the new size", async () => {
    await render([variable("a")]);
    const redraws = fake.chart.options.length;
    await act(async () => resize(500));
    expect(fake.chart.options.length).toBe(redraws);
    await afterPaint();
    expect(fake.chart.options.length).toBe(redraws + 1);
    expect(fake.chart.size).toEqual({ width: 1000, height: 500 });
  });

  it("a jump centres the window on the time, keeping its span, also twice to the same time", async () => {
    await render([variable("a")]);
    fake.chart.zoomWindow = [1000, 3000];
    act(() => useSessions.getState().jumpTo("t", 10_000));
    expect(session().follow).toBe(false);
    act(() => useSessions.getState().setFollow("t", true));
    act(() => useSessions.getState().jumpTo("t", 10_000));
    expect(fake.chart.dispatched).toEqual([
      { type: "dataZoom", startValue: 9000, endValue: 11_000 },
      { type: "dataZoom", startValue: 9000, endValue: 11_000 },
    ]);
    // The jump's own datazoom left follow as the jump set it, and the flag is cleared afterwards.
    expect(session().follow).toBe(false);
    act(() => useSessions.getState().setFollow("t", true));
    act(() => fake.chart.handlers.get("datazoom")!());
    expect(session().follow).toBe(false);
  });

  it("a jump without a readable window only turns follow off", async () => {
    await render([variable("a")]);
    act(() => useSessions.getState().jumpTo("t", 10_000));
    expect(session().follow).toBe(false);
    expect(fake.chart.dispatched).toEqual([]);
  });

  it("shows the hint when no variable is visible", async () => {
    await render([variable("a", { visible: false })]);
    expect(container.textContent).toContain(
      "No visible variables — use the visibility/area icons in the variable list",
    );
  });

  it("colours a row label by the level of its last point", async () => {
    await render([variable("r", { area: "perRow", unit: "bar", warnThreshold: 5, critThreshold: 9 })]);
    act(() => useSessions.getState().setSession("t", [{ id: "r", name: "r", measureId: null, color: "#fff" }], 20, 60));
    act(() => useSessions.getState().appendBatch("t", { timestamp: 1, samples: [{ variableId: "r", value: 9 }] }));
    const label = container.querySelector<HTMLElement>("[title]")!;
    expect(label.textContent).toBe("r (bar)");
    expect(label.style.color).toBe("rgb(251, 113, 133)");
    expect(label.title).toBe("Above crit threshold (9)");
  });

  it("over the grids shows the crosshair in measure mode, else the default pointer, and disposes the chart on unmount", async () => {
    await render([variable("a")]);
    act(() => useSessions.getState().setSession("t", [], 100, 60));
    await pointerMove(300, 100);
    expect(fake.chart.cursor).toBe("default");
    act(() => useSessions.getState().setMeasureMode("t", true));
    await pointerMove(300, 100);
    expect(fake.chart.cursor).toBe("crosshair");
    // Below the grids (the zoom slider) ECharts keeps its own pointer.
    fake.chart.cursor = "ew-resize";
    await pointerMove(300, 590);
    expect(fake.chart.cursor).toBe("ew-resize");
    act(() => root.unmount());
    expect(fake.chart.disposed).toBe(true);
    expect([...fake.chart.surfaceHandlers.values()].every((handlers) => handlers.size === 0)).toBe(true);
    root = createRoot(container);
  });
});
