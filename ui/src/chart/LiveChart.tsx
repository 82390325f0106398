// The live chart of the selected trace: the overview grid and one grid per
// row variable on a shared, zoomable time axis.
import { useEffect, useMemo, useRef, useState } from "react";
import { shallow } from "zustand/shallow";
import type { Variable } from "../api/types";
import { variableKey } from "../lib/variableKey";
import { currentTraceId, useCurrentTrace } from "../stores/projects";
import { useMeasures } from "../stores/measures";
import type { PointSeries } from "../stores/recording";
import { sessionDefaults, useSessions } from "../stores/sessions";
import { useSettings } from "../stores/settings";
import { readChartColors } from "./chartColors";
import { buildChartOption, buildDataUpdate, visibleVariables, type ChartColors, type ChartInputs, type DrawnBuffers } from "./chartOption";
import { echarts, type ChartInstance } from "./echarts";
import { gridIndexAt, gridLeft, gridRight, layoutGrids, type GridLayout } from "./layout";
import { levelColors, levelTitle, variableLabel, variableLevel } from "./levels";
import { drawnPoints, type TimeRange } from "./thinning";

const rebuiltByOption = ["series", "xAxis", "yAxis", "grid"];
const emptyBuffers: Record<string, PointSeries> = {};
const pixelsPerBucket = 2;

interface ZoomModel {
  getValueRange(axisDim: string, axisIndex: number): [number, number] | undefined;
}

function currentZoomWindow(chart: ChartInstance): TimeRange | null {
  // The chart has no model before its first setOption.
  const model = (chart as unknown as { getModel(): { getComponent(type: string, index: number): ZoomModel | undefined } | undefined })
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
  a !== null && shallow(a.inputs, b.inputs) && shallow(a.size, b.size) && shallow(a.colors, b.colors) && sameRange(a.view, b.view, 0);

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

function chartLayout(trace: ChartInputs["trace"], height: number): GridLayout {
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
function shownRange(chart: ChartInstance, { live, follow, lastTs, windowMs, buffers }: ChartInputs, keys: string[]): TimeRange | null {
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
interface Painted {
  cache: DrawnCache;
  layout: GridLayout | null;
  last: Drawing | null;
  framed: Drawing | null;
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
function redraw(chart: ChartInstance, element: HTMLElement, inputs: ChartInputs, colors: ChartColors, painted: Painted): boolean {
  const size = { width: element.clientWidth, height: element.clientHeight };
  const buckets = Math.ceil((size.width - gridLeft - gridRight) / pixelsPerBucket);
  const keys = drawnKeys(inputs.trace);
  const view = shownRange(chart, inputs, keys);
  const drawing = { inputs, size, colors, view };
  if (sameDrawing(painted.last, drawing)) return false;
  painted.last = drawing;
  const layout = chartLayout(inputs.trace, size.height);
  painted.layout = layout;
  const drawn: DrawnBuffers = {};
  for (const key of keys) {
    const points = inputs.buffers[key];
    if (points) drawn[key] = painted.cache.drawn(points, view, buckets);
  }
  if (sameFrame(painted.framed, drawing)) {
    chart.setOption(buildDataUpdate(inputs, drawn, layout));
  } else {
    const resized = chart.getWidth() !== size.width || chart.getHeight() !== size.height;
    // A resize renders the option given just before it: one render for both.
    chart.setOption(buildChartOption(inputs, drawn, layout, drawing.colors), { replaceMerge: rebuiltByOption, lazyUpdate: resized });
    // At the measured size: ECharts would measure the element again, twice.
    if (resized) chart.resize(size);
    painted.framed = drawing;
  }
  if (inputs.live && inputs.follow) return false;
  const now = currentZoomWindow(chart);
  const bucketWidth = now ? (now.to - now.from) / Math.max(buckets, 1) : 0;
  return now !== null && !sameRange(view, now, bucketWidth);
}

/** Whether the chart's element is no longer the size the chart was last drawn at. */
function resizedSinceDrawn(element: HTMLElement, painted: Painted): boolean {
  const drawn = painted.last?.size;
  return drawn !== undefined && (drawn.width !== element.clientWidth || drawn.height !== element.clientHeight);
}

/** Turns every user zoom into "stop following"; the chart's own zoom actions are marked beforehand. */
function watchZoom(chart: ChartInstance, ownZoom: { current: boolean }, requestRedraw: () => void): void {
  chart.on("datazoom", () => {
    const own = ownZoom.current;
    ownZoom.current = false;
    const traceId = currentTraceId();
    if (!own && traceId) useSessions.getState().setFollow(traceId, false);
    // The new range needs its own thinning.
    requestRedraw();
  });
}

/**
 * Over the grids the pointer is the crosshair in measure mode and the default one
 * otherwise. ECharts sets its own cursor (the zoom's "grab") while it handles each
 * move, so ours is set once that handling is over.
 */
function gridPointer(chart: ChartInstance, painted: { layout: GridLayout | null }): () => void {
  const onMove = (event: { offsetY: number }) => {
    const { layout } = painted;
    if (!layout || gridIndexAt(event.offsetY, layout) === null) return;
    const traceId = currentTraceId();
    const measuring = traceId !== null && useSessions.getState().sessions[traceId]?.measureMode === true;
    queueMicrotask(() => chart.isDisposed() || chart.getZr().setCursorStyle(measuring ? "crosshair" : "default"));
  };
  const surface = chart.getZr();
  surface.on("mousemove", onMove);
  return () => surface.off("mousemove", onMove);
}

/** In measure mode a click places the nearer reference cursor at the clicked time. */
function measureClicks(chart: ChartInstance, painted: { layout: GridLayout | null }): () => void {
  const onClick = (event: { offsetX: number; offsetY: number }) => {
    const traceId = currentTraceId();
    const { layout } = painted;
    if (!traceId || !layout || !useSessions.getState().sessions[traceId]?.measureMode) return;
    const gridIndex = gridIndexAt(event.offsetY, layout);
    if (gridIndex === null) return;
    const [time] = chart.convertFromPixel({ gridIndex }, [event.offsetX, event.offsetY]);
    if (Number.isFinite(time)) useSessions.getState().moveNearestRef(traceId, Math.round(time));
  };
  const surface = chart.getZr();
  surface.on("click", onClick);
  return () => surface.off("click", onClick);
}

function RowLabel({ variable, top, height, buffers }: { variable: Variable; top: number; height: number; buffers: Record<string, PointSeries> }) {
  const level = variableLevel(buffers, variable);
  return (
    <div
      className="pointer-events-none absolute left-1 flex items-center overflow-hidden text-[11px] leading-tight font-medium break-words"
      style={{ top, height, width: gridLeft - 60, color: level ? levelColors[level] : variable.color }}
      title={level ? levelTitle(variable, level) : undefined}
    >
      {variableLabel(variable)}
    </div>
  );
}

export function LiveChart() {
  const trace = useCurrentTrace();
  const traceId = trace?.id ?? null;
  const session = useSessions((state) => (traceId ? state.sessions[traceId] : undefined));
  const measures = useMeasures((state) => state.measures);
  const accent = useSettings((state) => state.accent);
  const customAccent = useSettings((state) => state.customAccent);

  const elementRef = useRef<HTMLDivElement>(null);
  const chartRef = useRef<ChartInstance | null>(null);
  const painted = useRef<Painted>({ cache: new DrawnCache(), layout: null, last: null, framed: null });
  const ownZoom = useRef(false);
  const lastJump = useRef(0);
  const pendingFrame = useRef<number | null>(null);
  const pendingPaint = useRef<number | null>(null);
  const inputsRef = useRef<ChartInputs | null>(null);
  const colorsRef = useRef<ChartColors | null>(null);
  const [ready, setReady] = useState(false);
  const [size, setSize] = useState({ width: 0, height: 0 });

  const buffers = session?.buffers ?? emptyBuffers;
  const live = session?.live ?? sessionDefaults.live;
  const follow = session?.follow ?? sessionDefaults.follow;
  const refA = session?.refA ?? null;
  const refB = session?.refB ?? null;
  const lastTs = session?.lastTs ?? null;
  const find = session?.find ?? null;
  const windowMs = session?.windowMs ?? sessionDefaults.windowMs;
  const jump = session?.jump ?? null;

  const { overview, rows } = useMemo(() => visibleVariables(trace), [trace]);
  const layout = useMemo(() => chartLayout(trace, size.height), [trace, size.height]);
  inputsRef.current = { trace, buffers, live, follow, refA, refB, lastTs, find, windowMs, measures };
  // Reading the theme properties costs a style recalculation; they change only with the
  // accent, and the accent is applied to the document before anything renders with it.
  colorsRef.current = useMemo(readChartColors, [accent, customAccent]);

  // While a trace streams, batches may come faster than frames: each change
  // asks for a redraw, and the next frame draws once with whatever is newest
  // by then. Other changes (a cursor, a restored recording) are drawn at once,
  // unless the chart's element changed size with them (the find list opened
  // above it): then the page paints first and the chart fits itself right
  // after, since redrawing every series at a new size takes far longer than
  // the rest of the page.
  const redrawing = useMemo(() => {
    const draw = () => {
      const chart = chartRef.current;
      const element = elementRef.current;
      const inputs = inputsRef.current;
      const colors = colorsRef.current;
      if (!chart || !element || !inputs || !colors) return;
      if (redraw(chart, element, inputs, colors, painted.current)) inNextFrame();
    };
    const now = () => {
      const element = elementRef.current;
      if (element && resizedSinceDrawn(element, painted.current)) afterPaint();
      else draw();
    };
    const inNextFrame = () => {
      if (pendingFrame.current !== null) return;
      pendingFrame.current = requestAnimationFrame(() => {
        pendingFrame.current = null;
        now();
      });
    };
    // A task queued from a frame callback runs once that frame is painted.
    const afterPaint = () => {
      if (pendingPaint.current !== null) return;
      pendingPaint.current = requestAnimationFrame(() => {
        pendingPaint.current = null;
        setTimeout(draw, 0);
      });
    };
    return { now, inNextFrame };
  }, []);

  useEffect(() => {
    const element = elementRef.current!;
    const chart = echarts.init(element);
    chartRef.current = chart;
    painted.current.last = null;
    painted.current.framed = null;
    // ECharts raises "datazoom" inside its own update, where no setOption may run.
    watchZoom(chart, ownZoom, redrawing.inNextFrame);
    const stopClicks = measureClicks(chart, painted.current);
    const stopPointer = gridPointer(chart, painted.current);
    // The redraw that follows resizes the chart along with its new grids.
    const observer = new ResizeObserver(([entry]) => setSize({ width: entry.contentRect.width, height: entry.contentRect.height }));
    observer.observe(element);
    setReady(true);
    return () => {
      observer.disconnect();
      stopClicks();
      stopPointer();
      for (const pending of [pendingFrame, pendingPaint]) {
        if (pending.current !== null) cancelAnimationFrame(pending.current);
        pending.current = null;
      }
      chart.dispose();
      chartRef.current = null;
      setReady(false);
    };
  }, [redrawing]);

  useEffect(() => {
    if (!ready) return;
    if (live) redrawing.inNextFrame();
    else redrawing.now();
  }, [ready, redrawing, trace, buffers, live, follow, refA, refB, lastTs, find, windowMs, measures, size, accent, customAccent]);

  useEffect(() => {
    const chart = chartRef.current;
    if (!ready || !chart || !jump || !traceId || jump.n === lastJump.current) return;
    lastJump.current = jump.n;
    useSessions.getState().setFollow(traceId, false);
    const shown = currentZoomWindow(chart);
    if (!shown) return;
    const half = (shown.to - shown.from) / 2;
    ownZoom.current = true;
    chart.dispatchAction({ type: "dataZoom", startValue: jump.ts - half, endValue: jump.ts + half });
  }, [ready, jump, traceId]);

  const hasVisible = overview.length + rows.length > 0;
  return (
    <div className="relative h-full w-full">
      <div ref={elementRef} className="absolute inset-0" data-testid="live-chart" />
      {rows.map((variable, i) => (
        <RowLabel key={variable.id} variable={variable} top={layout.rows[i]} height={layout.rowH} buffers={buffers} />
      ))}
      {!hasVisible && (
        <div
          className="pointer-events-none absolute inset-x-0 flex items-center justify-center"
          style={{ top: layout.overview.top, height: layout.overview.height }}
        >
          <div className="rounded border border-edge bg-panel/80 px-3 py-1.5 text-xs text-ink-faint">
            No visible variables — use the visibility/area icons in the variable list
          </div>
        </div>
      )}
    </div>
  );
}
