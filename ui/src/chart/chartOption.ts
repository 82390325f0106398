// The ECharts option of one redraw: grids, axes, zoom, tooltip and series,
// rebuilt from the trace, its session and the measure list.
import type { Measure, MeasureUnit, Trace, Variable } from "../api/types";
import type { PointSeries } from "../stores/recording";
import type { FindResult } from "../stores/sessions";
import { variableKey } from "../lib/variableKey";
import { gridLeft, gridRight, type GridLayout } from "./layout";
import { variableLabel } from "./levels";
import { findMarkerSeries } from "./findMarkers";
import { refMarkLines, thresholdMarkLines, type MarkLineItem } from "./markLines";
import { tooltipText } from "./tooltip";

export interface ChartColors {
  axis: string;
  split: string;
  tooltipBackground: string;
  tooltipBorder: string;
  tooltipText: string;
  pointer: string;
}

export interface ChartInputs {
  trace: Trace | null;
  buffers: Record<string, PointSeries>;
  live: boolean;
  follow: boolean;
  refA: number | null;
  refB: number | null;
  lastTs: number | null;
  find: FindResult | null;
  windowMs: number;
  measures: Measure[];
}

export const markersSeriesName = "__markers__";

/** What each series draws, under the keys of the window buffers: flat time/value pairs. */
export type DrawnBuffers = Record<string, Float64Array>;

const noPoints = new Float64Array(0);

type Bounds = { min?: number; max?: number };

export function gridLineSpec(count: number, min?: number | null, max?: number | null) {
  if (count <= 0) return {};
  if (min != null && max != null && max > min) return { interval: (max - min) / count };
  return { splitNumber: count };
}

/** A grid-line count as the user gave it, rounded and kept within 0..20. */
export function gridLineCount(value: number | null | undefined): number {
  if (value == null || !Number.isFinite(value)) return 0;
  return Math.min(20, Math.max(0, Math.round(value)));
}

/** The first unit record with this text over all measures, in list order. */
export function findUnit(measures: Measure[], unit: string | null | undefined): MeasureUnit | null {
  if (!unit) return null;
  for (const measure of measures) {
    const match = measure.units.find((candidate) => candidate.unit === unit);
    if (match) return match;
  }
  return null;
}

export function visibleVariables(trace: Trace | null) {
  const visible = trace?.variables.filter((variable) => variable.visible) ?? [];
  return {
    overview: visible.filter((variable) => variable.area !== "perRow"),
    rows: visible.filter((variable) => variable.area === "perRow"),
  };
}

function valueAxis(gridIndex: number, bounds: Bounds, gridLines: number, colors: ChartColors, fontSize?: number) {
  const hasBound = bounds.min !== undefined || bounds.max !== undefined;
  return {
    type: "value",
    gridIndex,
    ...(hasBound ? bounds : { scale: true }),
    ...gridLineSpec(gridLines, bounds.min, bounds.max),
    axisLabel: { color: colors.axis, ...(fontSize ? { fontSize } : {}) },
    splitLine: { lineStyle: { color: colors.split } },
  };
}

const boundsOf = (min: number | null | undefined, max: number | null | undefined): Bounds => ({
  ...(min != null ? { min } : {}),
  ...(max != null ? { max } : {}),
});

function overviewAxis(variables: Variable[], inputs: ChartInputs, colors: ChartColors) {
  const units = new Set(variables.map((variable) => variable.unit).filter((unit): unit is string => !!unit));
  const record = units.size === 1 ? findUnit(inputs.measures, [...units][0]) : null;
  const bounds = record ? boundsOf(record.min, record.max) : {};
  return valueAxis(0, bounds, gridLineCount(inputs.trace?.gridLines), colors);
}

function rowAxis(variable: Variable, gridIndex: number, inputs: ChartInputs, colors: ChartColors) {
  const record = findUnit(inputs.measures, variable.unit);
  const bounds = boundsOf(variable.minOverride ?? record?.min, variable.maxOverride ?? record?.max);
  return valueAxis(gridIndex, bounds, gridLineCount(variable.gridLines), colors, 10);
}

function timeAxis(gridIndex: number, showLabels: boolean, colors: ChartColors) {
  return {
    type: "time",
    gridIndex,
    axisLine: { lineStyle: { color: colors.axis } },
    // Second labels are wide; at a narrow chart ECharts would print them into each other.
    axisLabel: { show: showLabels, color: colors.axis, hideOverlap: true },
    splitLine: { show: false },
  };
}

function markLine(data: MarkLineItem[], silent: boolean) {
  return { silent, symbol: "none", animation: false, data };
}

// Series carry ids so that a redraw updates the chart's existing series in
// place; every key is given each time, since kept series keep what is left out.
function lineSeries(
  id: string,
  variable: Variable,
  axisIndex: number,
  drawn: DrawnBuffers,
  marks: MarkLineItem[],
  silent: boolean,
) {
  return {
    id,
    name: variableLabel(variable),
    type: "line",
    xAxisIndex: axisIndex,
    yAxisIndex: axisIndex,
    showSymbol: false,
    lineStyle: { width: 1.5, color: variable.color },
    itemStyle: { color: variable.color },
    data: drawn[variableKey(variable)] ?? noPoints,
    dimensions: ["time", "value"],
    markLine: markLine(marks, silent),
  };
}

const searched = (find: FindResult | null, variable: Variable) => find !== null && find.variableId === variable.id;

function zoomRange(inputs: ChartInputs) {
  if (!inputs.live || !inputs.follow || inputs.lastTs === null) return {};
  return { startValue: inputs.lastTs - inputs.windowMs, endValue: inputs.lastTs };
}

// The margins leave room for the axis labels. Left to fit the labels into the
// element itself, ECharts measures every label at each redraw and narrows the
// plot by a pixel whenever a moving time label comes near the right edge.
const grid = (top: number, height: number) => ({
  left: gridLeft,
  right: gridRight,
  top,
  height,
  outerBoundsMode: "none",
});

const overviewSeriesId = (i: number) => `overview:${i}`;
const rowSeriesId = (i: number) => `row:${i}`;

/** The line series the option draws, in order: the overview's (when shown), then one per row. */
function drawnSeries(inputs: ChartInputs, layout: GridLayout): { id: string; variable: Variable }[] {
  const { overview, rows } = visibleVariables(inputs.trace);
  return [
    ...(layout.showOverview ? overview.map((variable, i) => ({ id: overviewSeriesId(i), variable })) : []),
    ...rows.map((variable, i) => ({ id: rowSeriesId(i), variable })),
  ];
}

/**
 * What a new batch changes in a chart drawn by `buildChartOption` from the
 * same trace and layout: the series data and, while following, the zoom
 * range. Merged into the chart, it leaves grids, axes and marks as they are.
 */
export function buildDataUpdate(inputs: ChartInputs, drawn: DrawnBuffers, layout: GridLayout) {
  const series = drawnSeries(inputs, layout).map(({ id, variable }) => ({
    id,
    data: drawn[variableKey(variable)] ?? noPoints,
  }));
  const range = zoomRange(inputs);
  return "startValue" in range ? { series, dataZoom: [range, range] } : { series };
}

export function buildChartOption(inputs: ChartInputs, drawn: DrawnBuffers, layout: GridLayout, colors: ChartColors) {
  const { overview, rows } = visibleVariables(inputs.trace);
  const grids: object[] = [];
  const xAxes: object[] = [];
  const yAxes: object[] = [];
  const series: object[] = [];
  // The grid of the searched variable while it is visible; its markers go there.
  let findAxis: number | null = null;

  if (layout.showOverview) {
    grids.push(grid(layout.overview.top, layout.overview.height));
    xAxes.push(timeAxis(0, rows.length === 0, colors));
    yAxes.push(overviewAxis(overview, inputs, colors));
    overview.forEach((variable, i) => {
      series.push(lineSeries(overviewSeriesId(i), variable, 0, drawn, thresholdMarkLines(variable), true));
      if (searched(inputs.find, variable)) findAxis = 0;
    });
    series.push({
      id: markersSeriesName,
      name: markersSeriesName,
      type: "line",
      xAxisIndex: 0,
      yAxisIndex: 0,
      data: [],
      silent: true,
      markLine: markLine(refMarkLines(inputs.refA, inputs.refB, true), true),
    });
  }

  rows.forEach((variable, i) => {
    const index = layout.gridOffset + i;
    grids.push(grid(layout.rows[i], layout.rowH));
    xAxes.push(timeAxis(index, i === rows.length - 1, colors));
    yAxes.push(rowAxis(variable, index, inputs, colors));
    const marks = [...refMarkLines(inputs.refA, inputs.refB, i === 0), ...thresholdMarkLines(variable)];
    series.push(lineSeries(rowSeriesId(i), variable, index, drawn, marks, false));
    if (searched(inputs.find, variable)) findAxis = index;
  });
  if (inputs.find && findAxis !== null) series.push(findMarkerSeries(inputs.find.events, findAxis));

  const zoomAxes = grids.map((_, i) => i);
  const range = zoomRange(inputs);
  return {
    animation: false,
    grid: grids,
    xAxis: xAxes,
    yAxis: yAxes,
    axisPointer: { link: [{ xAxisIndex: "all" }] },
    tooltip: {
      trigger: "axis",
      backgroundColor: colors.tooltipBackground,
      borderColor: colors.tooltipBorder,
      textStyle: { color: colors.tooltipText, fontSize: 12 },
      formatter: tooltipText,
      axisPointer: { type: "line", lineStyle: { color: colors.pointer } },
    },
    dataZoom: [
      { type: "inside", xAxisIndex: zoomAxes, ...range },
      { type: "slider", xAxisIndex: zoomAxes, height: 26, bottom: 8, ...range },
    ],
    series,
  };
}
