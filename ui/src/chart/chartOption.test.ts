import { describe, expect, it } from "vitest";
import type { Measure, Point, Variable } from "../api/types";
import {
  buildChartOption,
  buildDataUpdate,
  gridLineCount,
  gridLineSpec,
  markersSeriesName,
  type ChartInputs,
  type DrawnBuffers,
} from "./chartOption";
import { layoutGrids } from "./layout";
import { findMarkersSeriesId } from "./findMarkers";
import { chartInputs } from "../testing/chartInputs";

const colors = {
  axis: "#a",
  split: "#b",
  tooltipBackground: "#c",
  tooltipBorder: "#d",
  tooltipText: "#e",
  pointer: "#f",
};
const variable = (id: string, extra: Partial<Variable> = {}): Variable => ({
  id,
  name: id,
  area: "overview",
  color: `#${id}`,
  visible: true,
  ...extra,
});
const measures: Measure[] = [
  {
    id: "temperature",
    name: "Temperature",
    builtin: true,
    units: [
      { unit: "°C", min: -20, max: 120 },
      { unit: "K", min: null, max: null },
    ],
  },
  {
    id: "other",
    name: "Other",
    builtin: false,
    units: [
      { unit: "°C", min: 0, max: 1 },
      { unit: "bar", min: null, max: 10 },
    ],
  },
];

const inputsOf = (variables: Variable[], extra: Partial<ChartInputs> = {}, gridLines?: number) =>
  chartInputs(variables, { measures, ...extra }, gridLines);

function layoutOf(variables: Variable[]) {
  const visible = variables.filter((v) => v.visible);
  const rows = visible.filter((v) => v.area === "perRow").length;
  return layoutGrids(600, rows, visible.length - rows);
}

function option(variables: Variable[], extra: Partial<ChartInputs> = {}, gridLines?: number, drawn: DrawnBuffers = {}) {
  return buildChartOption(inputsOf(variables, extra, gridLines), drawn, layoutOf(variables), colors) as unknown as {
    grid: { top: number; height: number }[];
    xAxis: { gridIndex: number; axisLabel: { show: boolean } }[];
    yAxis: Record<string, unknown>[];
    series: {
      id: string;
      name: string;
      type: string;
      data: Float64Array | unknown[];
      dimensions?: string[];
      xAxisIndex: number;
      yAxisIndex: number;
      markLine?: { silent: boolean; data: Record<string, unknown>[] };
    }[];
    dataZoom: Record<string, unknown>[];
  };
}

describe("grids and series", () => {
  it("without visible variables draws one empty overview grid with time labels", () => {
    const result = option([variable("a", { visible: false })]);
    expect(result.grid).toEqual([{ left: 112, right: 24, top: 28, height: 512, outerBoundsMode: "none" }]);
    expect(result.xAxis.map((axis) => axis.axisLabel.show)).toEqual([true]);
    expect(result.series.map((s) => s.name)).toEqual([markersSeriesName]);
  });

  it("with rows only has no overview and no marker series, time labels on the last row, cursor labels on the first", () => {
    const result = option([variable("a", { area: "perRow" }), variable("b", { area: "perRow" })], {
      refA: 1000,
      refB: 2000,
    });
    expect(result.grid.map((g) => g.top)).toEqual([28, 292]);
    expect(result.series.map((s) => s.name)).toEqual(["a", "b"]);
    expect(result.series.map((s) => s.xAxisIndex)).toEqual([0, 1]);
    expect(result.xAxis.map((axis) => axis.axisLabel.show)).toEqual([false, true]);
    const labelShown = (i: number) =>
      result.series[i].markLine!.data.map((item) => (item.label as { show: boolean }).show);
    expect(labelShown(0)).toEqual([true, true]);
    expect(labelShown(1)).toEqual([false, false]);
    expect(result.series.every((s) => s.markLine!.silent === false)).toBe(true);
  });

  it("puts the overview series first, then the markers, then the rows on their own axes", () => {
    const result = option([variable("r", { area: "perRow" }), variable("o1"), variable("o2")]);
    expect(result.series.map((s) => [s.name, s.xAxisIndex])).toEqual([
      ["o1", 0],
      ["o2", 0],
      [markersSeriesName, 0],
      ["r", 1],
    ]);
    expect(result.xAxis.map((axis) => axis.axisLabel.show)).toEqual([false, true]);
    expect(result.dataZoom.map((zoom) => zoom.xAxisIndex)).toEqual([
      [0, 1],
      [0, 1],
    ]);
  });

  it("gives every series an id of its own, also for two variables with the same id", () => {
    const result = option([variable("a"), variable("a"), variable("r", { area: "perRow" })]) as unknown as {
      series: { id: string }[];
    };
    expect(result.series.map((s) => s.id)).toEqual(["overview:0", "overview:1", markersSeriesName, "row:0"]);
  });

  it("draws the buffer of the alias, shared by two variables with the same alias, as time/value pairs", () => {
    const points = new Float64Array([1, 2]);
    const result = option([variable("a", { alias: "flow" }), variable("b", { alias: "flow" })], {}, undefined, {
      flow: points,
      a: new Float64Array([9, 9]),
    });
    expect(result.series[0].data).toBe(points);
    expect(result.series[1].data).toBe(points);
    expect(result.series[0].dimensions).toEqual(["time", "value"]);
  });

  it("draws a variable without a buffer with no points", () => {
    const result = option([variable("a")]);
    expect(result.series[0].data).toHaveLength(0);
  });

  it("gives an overview series a silent mark line, empty without thresholds or find markers", () => {
    const result = option([variable("a"), variable("b", { warnThreshold: 5, critThreshold: 9 })]);
    expect(result.series[0].markLine!.data).toEqual([]);
    expect(result.series[1].markLine!.silent).toBe(true);
    expect(result.series[1].markLine!.data.map((item) => item.yAxis)).toEqual([5, 9]);
  });

  it.each([
    ["the searched overview variable's", [variable("a"), variable("b")], 0],
    [
      "the searched row variable's",
      [variable("a"), variable("r", { area: "perRow" }), variable("b", { area: "perRow" })],
      2,
    ],
  ])("draws the first 200 events as one marker series on %s grid", (_name, variables, axisIndex) => {
    const events: Point[] = Array.from({ length: 500 }, (_, i) => [1000 + i, i]);
    const result = option(variables, { find: { variableId: "b", op: "gt", value: 0, events, total: 900 } });
    const markers = result.series.filter((s) => s.id === findMarkersSeriesId);
    expect(markers).toHaveLength(1);
    expect(markers[0]).toMatchObject({ type: "custom", xAxisIndex: axisIndex, yAxisIndex: axisIndex });
    expect((markers[0].data as [number, number][]).map(([ts]) => ts)).toEqual(events.slice(0, 200).map(([ts]) => ts));
    // No cursor is set: no line series carries a vertical mark.
    const marks = result.series.filter((s) => s.type === "line").flatMap((s) => s.markLine!.data);
    expect(marks.filter((item) => "xAxis" in item)).toEqual([]);
  });

  it.each([
    ["a hidden variable", [variable("a"), variable("b", { visible: false })], "b"],
    ["a variable no longer in the trace", [variable("a")], "gone"],
  ])("draws no find markers for %s", (_name, variables, variableId) => {
    const result = option(variables, { find: { variableId, op: "gt", value: 0, events: [[1, 1]], total: 1 } });
    expect(result.series.map((s) => s.name)).toEqual(["a", markersSeriesName]);
  });
});

describe("zoom", () => {
  it.each([
    ["live and following", { live: true, follow: true, lastTs: 100_000 }, { startValue: 40_000, endValue: 100_000 }],
    ["not following", { live: true, follow: false, lastTs: 100_000 }, {}],
    ["not live", { live: false, follow: true, lastTs: 100_000 }, {}],
    ["without a batch", { live: true, follow: true, lastTs: null }, {}],
  ])("%s", (_name, inputs, range) => {
    const zoom = option([variable("a")], inputs).dataZoom;
    expect(zoom[0]).toEqual({ type: "inside", xAxisIndex: [0], ...range });
    expect(zoom[1]).toEqual({ type: "slider", xAxisIndex: [0], height: 26, bottom: 8, ...range });
  });
});

describe("data update", () => {
  const variables = [
    variable("a"),
    variable("h", { visible: false }),
    variable("r", { area: "perRow" }),
    variable("b"),
  ];
  const drawn = { a: new Float64Array([1, 2]), r: new Float64Array([3, 4]) };

  it("gives each line series of the option its data under the same id, in the same order", () => {
    const whole = option(variables, {}, undefined, drawn).series as unknown as { id: string; data: Float64Array }[];
    const update = buildDataUpdate(inputsOf(variables), drawn, layoutOf(variables));
    const lines = whole.filter((series) => series.id !== markersSeriesName);
    expect(update.series).toEqual(lines.map(({ id, data }) => ({ id, data })));
    expect(update.series.map((series) => series.data)).toEqual([drawn.a, new Float64Array(0), drawn.r]);
  });

  it.each([
    [
      "live and following",
      { live: true, follow: true, lastTs: 100_000 },
      {
        dataZoom: [
          { startValue: 40_000, endValue: 100_000 },
          { startValue: 40_000, endValue: 100_000 },
        ],
      },
    ],
    ["not following", { live: true, follow: false, lastTs: 100_000 }, {}],
  ])("moves the zoom only %s", (_name, extra, zoom) => {
    const update = buildDataUpdate(inputsOf(variables, extra), drawn, layoutOf(variables));
    expect(Object.keys(update)).toEqual(["series", ...Object.keys(zoom)]);
    expect(update).toMatchObject(zoom);
  });
});

describe("y axes", () => {
  it.each([
    [
      "one unit with limits takes the first record over all measures",
      [variable("a", { unit: "°C" }), variable("b", { unit: "°C" })],
      undefined,
      { min: -20, max: 120 },
    ],
    ["one unit without limits scales", [variable("a", { unit: "K" })], undefined, { scale: true }],
    ["one limit leaves the other automatic", [variable("a", { unit: "bar" })], undefined, { max: 10 }],
    ["two units scale", [variable("a", { unit: "°C" }), variable("b", { unit: "K" })], undefined, { scale: true }],
    ["an unknown unit scales", [variable("a", { unit: "furlong" })], undefined, { scale: true }],
    [
      "absent units are left out of the set",
      [variable("a", { unit: "°C" }), variable("b")],
      undefined,
      { min: -20, max: 120 },
    ],
    [
      "grid lines over limits give an interval",
      [variable("a", { unit: "°C" })],
      7,
      { min: -20, max: 120, interval: 20 },
    ],
    ["grid lines without limits give a split number", [variable("a")], 4, { scale: true, splitNumber: 4 }],
    [
      "the overview ignores the variables' overrides",
      [variable("a", { minOverride: 1, maxOverride: 2 })],
      undefined,
      { scale: true },
    ],
  ])("overview: %s", (_name, variables, gridLines, expected) => {
    const axis = option(variables, {}, gridLines).yAxis[0];
    const { min, max, scale, interval, splitNumber } = axis;
    const defined = Object.fromEntries(
      Object.entries({ min, max, scale, interval, splitNumber }).filter(([, v]) => v !== undefined),
    );
    expect(defined).toEqual(expected);
  });

  it.each([
    ["overrides win over the unit's limits", { unit: "°C", minOverride: 0, maxOverride: 50 }, { min: 0, max: 50 }],
    ["a single override keeps the unit's other limit", { unit: "°C", maxOverride: 50 }, { min: -20, max: 50 }],
    ["no unit and no override scales", {}, { scale: true }],
    ["own grid lines", { minOverride: 0, maxOverride: 10, gridLines: 4.6 }, { min: 0, max: 10, interval: 2 }],
  ])("row: %s", (_name, extra, expected) => {
    const axis = option([variable("a", { area: "perRow", ...extra })]).yAxis[0];
    const { min, max, scale, interval, splitNumber } = axis;
    const defined = Object.fromEntries(
      Object.entries({ min, max, scale, interval, splitNumber }).filter(([, v]) => v !== undefined),
    );
    expect(defined).toEqual(expected);
    expect(axis.axisLabel).toEqual({ color: "#a", fontSize: 10 });
  });
});

describe("grid line helpers", () => {
  it.each([
    [0, -1, 1, {}],
    [-3, 0, 10, {}],
    [5, 0, 10, { interval: 2 }],
    [5, 10, 10, { splitNumber: 5 }],
    [5, undefined, 10, { splitNumber: 5 }],
  ])("gridLineSpec(%d, %s, %s)", (count, min, max, expected) => {
    expect(gridLineSpec(count, min, max)).toEqual(expected);
  });

  it.each([
    [undefined, 0],
    [null, 0],
    [2.5, 3],
    [25, 20],
    [-4, 0],
  ])("gridLineCount(%s) = %d", (value, expected) => {
    expect(gridLineCount(value)).toBe(expected);
  });
});
