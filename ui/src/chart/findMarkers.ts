// The find's event markers: one vertical line per event over the searched
// variable's grid, all drawn by a single custom series. As markLine items
// each marker would be a component of its own and would double the cost of
// every redraw.
import type { Point } from "../api/types";

export const findMarkerColor = "#a78bfa";
export const maxFindMarkers = 200;
export const findMarkersSeriesId = "__find__";

interface MarkerParams {
  coordSys: { x: number; y: number; width: number; height: number };
}

interface MarkerApi {
  value(dimension: number): number;
  coord(point: [number, number]): number[];
}

// Nothing for an event outside the shown time: the line would cross the neighbouring axes.
function markerLine(params: MarkerParams, api: MarkerApi) {
  const x = api.coord([api.value(0), 0])[0];
  const grid = params.coordSys;
  if (!(x >= grid.x && x <= grid.x + grid.width)) return null;
  const { y, height } = grid;
  return {
    type: "line",
    shape: { x1: x, y1: y, x2: x, y2: y + height },
    style: { stroke: findMarkerColor, lineWidth: 1, opacity: 0.85 },
  };
}

/** The marker series of the first events on the grid of this axis index. */
export function findMarkerSeries(events: readonly Point[], axisIndex: number) {
  return {
    id: findMarkersSeriesId,
    name: findMarkersSeriesId,
    type: "custom",
    xAxisIndex: axisIndex,
    yAxisIndex: axisIndex,
    silent: true,
    tooltip: { show: false },
    // No value: the markers must not stretch the grid's value axis.
    data: events.slice(0, maxFindMarkers).map(([ts]) => [ts, NaN]),
    dimensions: ["time", "value"],
    encode: { x: 0, y: 1 },
    renderItem: markerLine,
  };
}
