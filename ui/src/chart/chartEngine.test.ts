import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Variable } from "../api/types";
import { chartInputs } from "../testing/chartInputs";
import { clickSurface, drawnPoints, fake, onSurface, resetFakeChart } from "../testing/fakeChart";
import { ChartEngine } from "./chartEngine";
import type { ChartColors, ChartInputs } from "./chartOption";

const colors: ChartColors = {
  axis: "#010101",
  split: "#020202",
  tooltipBackground: "#030303",
  tooltipBorder: "#040404",
  tooltipText: "#050505",
  pointer: "#060606",
};
const variable = (id: string, extra: Partial<Variable> = {}): Variable => ({
  id,
  name: id,
  area: "overview",
  color: "#112233",
  visible: true,
  ...extra,
});
const wholeOption = { replaceMerge: ["series", "xAxis", "yAxis", "grid"], lazyUpdate: false };
const lastOpts = () => fake.chart.options.at(-1)!.opts;

// Frames run when a test says so; a cancelled one never runs.
const frames = new Map<number, FrameRequestCallback>();
let frameIds = 0;
const nextFrame = () => {
  const due = [...frames.values()];
  frames.clear();
  due.forEach((callback) => callback(0));
};
// A redraw that waits for the page's paint runs in a task queued from the next frame.
const afterPaint = async () => {
  nextFrame();
  await new Promise((resolve) => setTimeout(resolve, 0));
};

const user = { measuring: false, stops: 0, measured: [] as number[] };
let engine: ChartEngine;
function start(shown: ChartInputs) {
  engine = new ChartEngine(fake.instance, fake.measuredElement, {
    measuring: () => user.measuring,
    stopFollowing: () => void (user.stops += 1),
    measuredAt: (time) => void user.measured.push(time),
  });
  engine.show(shown, colors);
}

beforeEach(() => {
  resetFakeChart();
  frames.clear();
  Object.assign(user, { measuring: false, stops: 0, measured: [] });
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
    frames.set(++frameIds, callback);
    return frameIds;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
});
afterEach(() => {
  engine.dispose();
  vi.unstubAllGlobals();
});

describe("ChartEngine", () => {
  it("draws the same inputs once, only the data when nothing else changed, and the whole option for a cursor", () => {
    const shown = chartInputs([variable("a")], { buffers: { a: [[1000, 1]] } });
    start(shown);
    expect(fake.chart.options).toHaveLength(1);
    // The first option comes with the chart's first size.
    expect(lastOpts()).toEqual({ ...wholeOption, lazyUpdate: true });
    engine.show({ ...shown }, { ...colors });
    expect(fake.chart.options).toHaveLength(1);
    engine.show(
      {
        ...shown,
        buffers: {
          a: [
            [1000, 1],
            [1010, 2],
          ],
        },
      },
      colors,
    );
    expect(fake.chart.options).toHaveLength(2);
    expect(lastOpts()).toBeUndefined();
    engine.show(
      {
        ...shown,
        buffers: {
          a: [
            [1000, 1],
            [1010, 2],
          ],
        },
        refA: 1005,
      },
      colors,
    );
    expect(lastOpts()).toEqual(wholeOption);
  });

  it("draws a live trace in the next frame, once, with the newest inputs", () => {
    const streaming = (lastTs: number) =>
      chartInputs([variable("a")], { live: true, lastTs, buffers: { a: [[lastTs, 1]] } });
    start(streaming(1000));
    engine.show(streaming(1010), colors);
    expect(fake.chart.options).toHaveLength(0);
    nextFrame();
    expect(fake.chart.options).toHaveLength(1);
    expect(drawnPoints()).toEqual([[1010, 1]]);
    nextFrame();
    expect(fake.chart.options).toHaveLength(1);
  });

  it("thins a long window for the range the zoom ends up at, finer inside it", () => {
    start(chartInputs([variable("a")]));
    const points = Array.from({ length: 100_000 }, (_, i) => [i * 10, Math.sin(i)] as [number, number]);
    fake.chart.zoomWindow = [0, 100_000];
    engine.show(chartInputs([variable("a")], { buffers: { a: points } }), colors);
    const drawn = drawnPoints();
    expect(drawn.length).toBeLessThan(3000);
    expect(drawn[0]).toEqual(points[0]);
    expect(drawn.at(-1)).toEqual(points.at(-1));
    expect(drawn.filter(([ts]) => ts <= 100_000).length).toBeGreaterThan(400);
  });

  it("thins once more, in the next frame, when the zoom ends up elsewhere than the range drawn", () => {
    const points = Array.from({ length: 100_000 }, (_, i) => [i * 10, Math.sin(i)] as [number, number]);
    // Before its first option the chart has no zoom: the whole extent is thinned.
    fake.chart.zoomWindow = [0, 100_000];
    start(chartInputs([variable("a")], { buffers: { a: points } }));
    expect(drawnPoints().filter(([ts]) => ts <= 100_000).length).toBeLessThan(400);
    nextFrame();
    expect(fake.chart.options).toHaveLength(2);
    expect(drawnPoints().filter(([ts]) => ts <= 100_000).length).toBeGreaterThan(400);
    nextFrame();
    expect(fake.chart.options).toHaveLength(2);
  });

  it.each([
    ["in the overview band", [variable("a")], 100, 300, [1000]],
    ["beside the plot area, converted on that grid's scale", [variable("a")], 5, 300, [50]],
    [
      "in a row, converted on that row's grid",
      [variable("a"), variable("r", { area: "perRow" }), variable("s", { area: "perRow" })],
      100,
      450,
      [201_000],
    ],
    ["above the first grid", [variable("a")], 100, 10, []],
    [
      "in the gap between the overview and a row",
      [variable("a"), variable("r", { area: "perRow" }), variable("s", { area: "perRow" })],
      100,
      296,
      [],
    ],
  ])("in measure mode a click %s places a cursor where it is", (_name, variables, x, y, expected) => {
    start(chartInputs(variables));
    user.measuring = true;
    clickSurface(x, y);
    expect(user.measured).toEqual(expected);
  });

  // ECharts reports a click only when press and release found the same drawn element, which a
  // live redraw between them replaces; the press and release are what count.
  it.each([
    ["a press and release in place", {}, [1000]],
    ["a press released within four pixels, at the release", { moved: 4 }, [1040]],
    ["a drag of the zoom", { moved: 5 }, []],
    ["the secondary button", { which: 3 }, []],
  ])("in measure mode %s is read as a click or not", (_name, click, expected) => {
    start(chartInputs([variable("a")]));
    user.measuring = true;
    clickSurface(100, 300, click);
    expect(user.measured).toEqual(expected);
  });

  it("outside measure mode a click places nothing, and the pointer over the grids stays the default one", async () => {
    start(chartInputs([variable("a")]));
    clickSurface(100, 300);
    onSurface("mousemove", 100, 300);
    await Promise.resolve();
    expect(user.measured).toEqual([]);
    expect(fake.chart.cursor).toBe("default");
  });

  it("a user zoom stops following and is thinned anew in the next frame; a jump's own zoom does not stop following", () => {
    start(
      chartInputs([variable("a")], {
        buffers: {
          a: [
            [0, 1],
            [1000, 2],
          ],
        },
      }),
    );
    fake.chart.zoomWindow = [0, 500];
    fake.chart.handlers.get("datazoom")!();
    expect(user.stops).toBe(1);
    nextFrame();
    expect(fake.chart.options).toHaveLength(2);
    fake.chart.zoomWindow = [1000, 3000];
    engine.jump({ ts: 10_000, n: 1 });
    engine.jump({ ts: 10_000, n: 1 });
    engine.jump({ ts: 10_000, n: 2 });
    expect(fake.chart.dispatched).toEqual([
      { type: "dataZoom", startValue: 9000, endValue: 11_000 },
      { type: "dataZoom", startValue: 9000, endValue: 11_000 },
    ]);
    // Each jump taken stopped following once itself; its zoom did not count as the user's.
    expect(user.stops).toBe(3);
  });

  it("a jump without a readable window only stops following", () => {
    start(chartInputs([variable("a")]));
    engine.jump({ ts: 10_000, n: 1 });
    expect(user.stops).toBe(1);
    expect(fake.chart.dispatched).toEqual([]);
  });

  it("a change at a new element size is drawn once the page has painted, once, resizing the chart", async () => {
    start(chartInputs([variable("a")]));
    fake.element.height = 420;
    engine.show(chartInputs([variable("a")], { refA: 5 }), colors);
    engine.show(chartInputs([variable("a")], { refA: 6 }), colors);
    nextFrame();
    expect(fake.chart.options).toHaveLength(1);
    await afterPaint();
    expect(fake.chart.options).toHaveLength(2);
    expect(lastOpts()).toMatchObject({ lazyUpdate: true });
    expect(fake.chart.size).toEqual({ width: 1000, height: 420 });
    expect(JSON.stringify(fake.chart.options.at(-1)!.option)).toContain('"xAxis":6');
  });

  it("disposing cancels the redraws still to come, unhooks the surface and disposes the chart", async () => {
    start(chartInputs([variable("a")]));
    fake.element.height = 420;
    engine.show(chartInputs([variable("a")], { refA: 5 }), colors);
    engine.show(chartInputs([variable("a")], { live: true, refA: 6 }), colors);
    // The paint's frame queues its redraw; the live frame waits for the next paint in turn.
    nextFrame();
    engine.dispose();
    expect(frames.size).toBe(0);
    await afterPaint();
    expect(fake.chart.options).toHaveLength(1);
    expect(fake.chart.disposed).toBe(true);
    expect([...fake.chart.surfaceHandlers.values()].every((handlers) => handlers.size === 0)).toBe(true);
  });
});
