// One redraw of the live chart: what it shows, what it can skip, and the drawn
// forms it keeps from one redraw to the next.
import { shallow } from "zustand/shallow";
import { variableKey } from "../lib/variableKey";
import type { PointSeries } from "../stores/recording";
import {
  buildChartOption,
  buildDataUpdate,
  visibleVariables,
  type ChartColors,
  type ChartInputs,
  type DrawnBuffers,
} from "./chartOption";
import type { ChartInstance } from "./echarts";
import { gridLeft, gridRight, layoutGrids, type GridLayout } from "./layout";
import { drawnPoints, type TimeRange } from "./thinning";

const rebuiltByOption = ["series", "xAxis", "yAxis", "grid"];
const pixelsPerBucket = 2;

interface ZoomModel {
  getValueRange(axisDim: string, axisIndex: number): [number, number] | undefined;
}

/** The time range the chart's zoom shows now; null before the first option or while it has none. */
export function currentZoomWindow(chart: ChartInstance): TimeRange | null {
  // The chart has no model before its first setOption.
  const model = (
    chart as unknown as { getModel(): { getComponent(type: string, index: number): ZoomModel | undefined } | undefined }
  )
    .getModel()
    ?.getComponent("dataZoom", 0);
  const range = model?.getValueRange("x", 0);
  if (!range || typeof range[0] !== "number" || typeof range[1] !== "number" || !(range[1] > range[0])) return null;
  return { from: range[0], to: range[1] };
}

interface Size {
  width: number;
  height: number;
}

/** What one redraw drew from; a redraw from the very same draws nothing. */
interface Drawing {
  inputs: ChartInputs;
  size: Size;
  colors: ChartColors;
  view: TimeRange | null;
}

const sameDrawing = (a: Drawing | null, b: Drawing) =>
  a !== null &&
  shallow(a.inputs, b.inputs) &&
  shallow(a.size, b.size) &&
  shallow(a.colors, b.colors) &&
  sameRange(a.view, b.view, 0);

/** Whether `next` draws the grids, axes and marks that `framed` set up, so that only its data may differ. */
function sameFrame(framed: Drawing | null, next: Drawing): boolean {
  if (!framed) return false;
  const [a, b] = [framed.inputs, next.inputs];
  return (
    shallow(framed.size, next.size) &&
    shallow(framed.colors, next.colors) &&
    // The chart draws the trace's variables and grid lines; its source settings change nothing drawn.
    a.trace?.id === b.trace?.id &&
    a.trace?.variables === b.trace?.variables &&
    a.trace?.gridLines === b.trace?.gridLines &&
    a.live === b.live &&
    a.follow === b.follow &&
    a.refA === b.refA &&
    a.refB === b.refB &&
    a.find === b.find &&
    a.windowMs === b.windowMs &&
    a.measures === b.measures
  );
}

/** Where the grids of the trace's visible variables sit in a chart `height` px high. */
export function chartLayout(trace: ChartInputs["trace"], height: number): GridLayout {
  const { overview, rows } = visibleVariables(trace);
  return layoutGrids(height, rows.length, overview.length);
}

/** The keys of the buffers that the visible variables draw. */
function drawnKeys(trace: ChartInputs["trace"]): string[] {
  const { overview, rows } = visibleVariables(trace);
  return [...new Set([...overview, ...rows].map(variableKey))];
}

/** From the oldest to the newest point of these buffers; what the chart shows before any zoom. */
function extentOf(buffers: Record<string, PointSeries>, keys: string[]): TimeRange | null {
  let from = Infinity;
  let to = -Infinity;
  for (const key of keys) {
    const first = buffers[key]?.at(0);
    const last = buffers[key]?.at(-1);
    if (!first || !last) continue;
    from = Math.min(from, first[0]);
    to = Math.max(to, last[0]);
  }
  return to > from ? { from, to } : null;
}

/** The time range the next redraw shows: the follow window while following, else where the zoom is. */
function shownRange(
  chart: ChartInstance,
  { live, follow, lastTs, windowMs, buffers }: ChartInputs,
  keys: string[],
): TimeRange | null {
  if (live && follow && lastTs !== null) return { from: lastTs - windowMs, to: lastTs };
  return currentZoomWindow(chart) ?? extentOf(buffers, keys);
}

const sameRange = (a: TimeRange | null, b: TimeRange | null, tolerance: number) =>
  a === b || (a !== null && b !== null && Math.abs(a.from - b.from) <= tolerance && Math.abs(a.to - b.to) <= tolerance);

/**
 * The drawn form of each buffer, kept while the buffer, the shown range and
 * the plot width stay the same: a redraw for a cursor or a click on a long
 * recording then thins nothing again.
 */
class DrawnCache {
  private entries = new WeakMap<PointSeries, { view: TimeRange | null; buckets: number; drawn: Float64Array }>();

  drawn(points: PointSeries, view: TimeRange | null, buckets: number): Float64Array {
    const kept = this.entries.get(points);
    if (kept && kept.buckets === buckets && sameRange(kept.view, view, 0)) return kept.drawn;
    const drawn = drawnPoints(points, view, buckets);
    this.entries.set(points, { view, buckets, drawn });
    return drawn;
  }
}

/**
 * The chart's state between redraws: the thinned buffers, the grids, what was
 * drawn last and what the last whole option was built from.
 */
export class Painted {
  private readonly cache = new DrawnCache();
  layout: GridLayout | null = null;
  private last: Drawing | null = null;
  private framed: Drawing | null = null;

  /** Whether the chart's element is no longer the size the chart was last drawn at. */
  resizedSinceDrawn(element: HTMLElement): boolean {
    const drawn = this.last?.size;
    return drawn !== undefined && (drawn.width !== element.clientWidth || drawn.height !== element.clientHeight);
  }

  /**
   * One redraw, at the element's size as it is now: a change that also moves
   * the chart (the find list opening above it) is drawn once, not once before
   * and once after the resize. The buffers are thinned for the range about to
   * be shown; when the zoom ends up elsewhere (a new trace's data moved it),
   * true asks for one more redraw thinned for where it is now. When only the
   * data changed since the last whole option, only the data is given to the
   * chart: rebuilding grids and axes for every batch costs more than drawing it.
   */
  redraw(chart: ChartInstance, element: HTMLElement, inputs: ChartInputs, colors: ChartColors): boolean {
    const size = { width: element.clientWidth, height: element.clientHeight };
    const buckets = Math.ceil((size.width - gridLeft - gridRight) / pixelsPerBucket);
    const keys = drawnKeys(inputs.trace);
    const view = shownRange(chart, inputs, keys);
    const drawing = { inputs, size, colors, view };
    if (sameDrawing(this.last, drawing)) return false;
    this.last = drawing;
    const layout = chartLayout(inputs.trace, size.height);
    this.layout = layout;
    const drawn: DrawnBuffers = {};
    for (const key of keys) {
      const points = inputs.buffers[key];
      if (points) drawn[key] = this.cache.drawn(points, view, buckets);
    }
    if (sameFrame(this.framed, drawing)) {
      chart.setOption(buildDataUpdate(inputs, drawn, layout));
    } else {
      const resized = chart.getWidth() !== size.width || chart.getHeight() !== size.height;
      // A resize renders the option given just before it: one render for both.
      chart.setOption(buildChartOption(inputs, drawn, layout, drawing.colors), {
        replaceMerge: rebuiltByOption,
        lazyUpdate: resized,
      });
      // At the measured size: ECharts would measure the element again, twice.
      if (resized) chart.resize(size);
      this.framed = drawing;
    }
    if (inputs.live && inputs.follow) return false;
    const now = currentZoomWindow(chart);
    const bucketWidth = now ? (now.to - now.from) / Math.max(buckets, 1) : 0;
    return now !== null && !sameRange(view, now, bucketWidth);
  }
}
