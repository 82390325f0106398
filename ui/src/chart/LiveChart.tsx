// The live chart of the selected trace: the overview grid and one grid per
// row variable on a shared, zoomable time axis.
import { useEffect, useMemo, useRef, useState } from "react";
import type { Variable } from "../api/types";
import { currentTraceId, useCurrentTrace } from "../stores/projects";
import { useMeasures } from "../stores/measures";
import type { PointSeries } from "../stores/recording";
import { sessionDefaults, useSessions } from "../stores/sessions";
import { useSettings } from "../stores/settings";
import { readChartColors } from "./chartColors";
import { ChartEngine, type ChartUser } from "./chartEngine";
import { visibleVariables } from "./chartOption";
import { chartLayout } from "./chartRedraw";
import { echarts } from "./echarts";
import { gridLeft } from "./layout";
import { levelColors, levelTitle, variableLabel, variableLevel } from "./levels";

const emptyBuffers: Record<string, PointSeries> = {};

// The chart acts on the trace selected when the user acts, not the one it was created for.
const chartUser: ChartUser = {
  measuring: () => {
    const traceId = currentTraceId();
    return traceId !== null && useSessions.getState().sessions[traceId]?.measureMode === true;
  },
  stopFollowing: () => {
    const traceId = currentTraceId();
    if (traceId) useSessions.getState().setFollow(traceId, false);
  },
  measuredAt: (time) => {
    const traceId = currentTraceId();
    if (traceId) useSessions.getState().moveNearestRef(traceId, time);
  },
};

function RowLabel({
  variable,
  top,
  height,
  buffers,
}: {
  variable: Variable;
  top: number;
  height: number;
  buffers: Record<string, PointSeries>;
}) {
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
  const [engine, setEngine] = useState<ChartEngine | null>(null);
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
  // Reading the theme properties costs a style recalculation; they change only with the
  // accent, and the accent is applied to the document before anything renders with it.
  const colors = useMemo(readChartColors, [accent, customAccent]);

  useEffect(() => {
    const element = elementRef.current!;
    const created = new ChartEngine(echarts.init(element), element, chartUser);
    // The redraw that follows resizes the chart along with its new grids.
    const observer = new ResizeObserver(([entry]) =>
      setSize({ width: entry.contentRect.width, height: entry.contentRect.height }),
    );
    observer.observe(element);
    setEngine(created);
    return () => {
      observer.disconnect();
      created.dispose();
      setEngine(null);
    };
  }, []);

  // The size is no input: each redraw measures the element itself.
  useEffect(() => {
    engine?.show({ trace, buffers, live, follow, refA, refB, lastTs, find, windowMs, measures }, colors);
  }, [engine, trace, buffers, live, follow, refA, refB, lastTs, find, windowMs, measures, size, colors]);

  useEffect(() => {
    if (engine && jump && traceId) engine.jump(jump);
  }, [engine, jump, traceId]);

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
