// The live chart of the selected trace: the overview grid and one grid per
// row variable on a shared, zoomable time axis.
import { useEffect, useMemo, useRef, useState } from "react";
import type { Variable } from "../api/types";
import { currentTraceId, useCurrentTrace } from "../stores/projects";
import { useMeasures } from "../stores/measures";
import { sessionDefaults, useSessions } from "../stores/sessions";
import { useSettings } from "../stores/settings";
import { readChartColors } from "./chartColors";
import { buildChartOption, visibleVariables } from "./chartOption";
import { echarts, type ChartInstance } from "./echarts";
import { gridIndexAt, gridLeft, layoutGrids, type GridLayout } from "./layout";
import { levelColors, variableLabel, variableLevel } from "./levels";

const rebuiltEveryRedraw = ["series", "xAxis", "yAxis", "grid"];
const emptyBuffers = {};

interface ZoomModel {
  getValueRange(axisDim: string, axisIndex: number): [number, number] | undefined;
}

function currentZoomWindow(chart: ChartInstance): [number, number] | null {
  const model = (chart as unknown as { getModel(): { getComponent(type: string, index: number): ZoomModel | undefined } })
    .getModel()
    .getComponent("dataZoom", 0);
  const range = model?.getValueRange("x", 0);
  if (!range || typeof range[0] !== "number" || typeof range[1] !== "number" || !(range[1] > range[0])) return null;
  return range;
}

/** Turns every user zoom into "stop following"; the chart's own zoom actions are marked beforehand. */
function watchZoom(chart: ChartInstance, ownZoom: { current: boolean }): void {
  chart.on("datazoom", () => {
    const own = ownZoom.current;
    ownZoom.current = false;
    const traceId = currentTraceId();
    if (!own && traceId) useSessions.getState().setFollow(traceId, false);
  });
}

/** In measure mode a click places the nearer reference cursor at the clicked time. */
function measureClicks(chart: ChartInstance, layoutRef: { current: GridLayout | null }): () => void {
  const onClick = (event: { offsetX: number; offsetY: number }) => {
    const traceId = currentTraceId();
    const layout = layoutRef.current;
    if (!traceId || !layout || !useSessions.getState().sessions[traceId]?.measureMode) return;
    const gridIndex = gridIndexAt(event.offsetY, layout);
    if (gridIndex === null) return;
    const [time] = chart.convertFromPixel({ gridIndex }, [event.offsetX, event.offsetY]) as number[];
    if (Number.isFinite(time)) useSessions.getState().moveNearestRef(traceId, Math.round(time));
  };
  const surface = chart.getZr();
  surface.on("click", onClick);
  return () => surface.off("click", onClick);
}

function RowLabel({ variable, top, height, buffers }: { variable: Variable; top: number; height: number; buffers: Record<string, [number, number | null][]> }) {
  const level = variableLevel(buffers, variable);
  const threshold = level === "crit" ? variable.critThreshold : variable.warnThreshold;
  return (
    <div
      className="pointer-events-none absolute left-1 flex items-center overflow-hidden text-[11px] leading-tight font-medium break-words"
      style={{ top, height, width: gridLeft - 60, color: level ? levelColors[level] : variable.color }}
      title={level ? `Above ${level} threshold (${threshold})` : undefined}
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
  const layoutRef = useRef<GridLayout | null>(null);
  const ownZoom = useRef(false);
  const lastJump = useRef(0);
  const [ready, setReady] = useState(false);
  const [height, setHeight] = useState(0);

  const buffers = session?.buffers ?? emptyBuffers;
  const live = session?.live ?? sessionDefaults.live;
  const follow = session?.follow ?? sessionDefaults.follow;
  const measureMode = session?.measureMode ?? sessionDefaults.measureMode;
  const refA = session?.refA ?? null;
  const refB = session?.refB ?? null;
  const lastTs = session?.lastTs ?? null;
  const find = session?.find ?? null;
  const windowMs = session?.windowMs ?? sessionDefaults.windowMs;
  const jump = session?.jump ?? null;

  const { overview, rows } = useMemo(() => visibleVariables(trace), [trace]);
  const layout = useMemo(() => layoutGrids(height, rows.length, overview.length), [height, rows.length, overview.length]);

  useEffect(() => {
    const element = elementRef.current!;
    const chart = echarts.init(element);
    chartRef.current = chart;
    watchZoom(chart, ownZoom);
    const stopClicks = measureClicks(chart, layoutRef);
    const observer = new ResizeObserver(([entry]) => {
      chart.resize();
      setHeight(entry.contentRect.height);
    });
    observer.observe(element);
    setReady(true);
    return () => {
      observer.disconnect();
      stopClicks();
      chart.dispose();
      chartRef.current = null;
      setReady(false);
    };
  }, []);

  useEffect(() => {
    const chart = chartRef.current;
    if (!ready || !chart) return;
    layoutRef.current = layout;
    const inputs = { trace, buffers, live, follow, refA, refB, lastTs, find, windowMs, measures };
    chart.setOption(buildChartOption(inputs, layout, readChartColors()), { replaceMerge: rebuiltEveryRedraw });
    // The accent is read through the theme properties; it only has to trigger the redraw.
  }, [ready, trace, buffers, live, follow, refA, refB, lastTs, find, windowMs, measures, layout, accent, customAccent]);

  useEffect(() => {
    const chart = chartRef.current;
    if (!ready || !chart || !jump || !traceId || jump.n === lastJump.current) return;
    lastJump.current = jump.n;
    useSessions.getState().setFollow(traceId, false);
    const shown = currentZoomWindow(chart);
    if (!shown) return;
    const half = (shown[1] - shown[0]) / 2;
    ownZoom.current = true;
    chart.dispatchAction({ type: "dataZoom", startValue: jump.ts - half, endValue: jump.ts + half });
  }, [ready, jump, traceId]);

  const hasVisible = overview.length + rows.length > 0;
  return (
    <div className="relative h-full w-full" style={{ cursor: measureMode ? "crosshair" : "default" }}>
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
