import { SVGRenderer } from "echarts/renderers";
import { afterEach, describe, expect, it } from "vitest";
import type { Point } from "../api/types";
import { echarts, type ChartInstance } from "./echarts";
import { findMarkerColor, findMarkerSeries } from "./findMarkers";

echarts.use([SVGRenderer]);

// Drawn by ECharts itself, to a string: what the user would see on the canvas.
let chart: ChartInstance;
afterEach(() => chart.dispose());

interface WithModel {
  getModel(): { getComponent(type: string, index: number): { axis: { scale: { getExtent(): number[] } } } };
}

const grid = { left: 100, top: 20, width: 1000, height: 400 };

function draw(events: Point[], shown: [number, number]) {
  chart = echarts.init(null, null, { renderer: "svg", ssr: true, width: 1200, height: 500 });
  chart.setOption({
    animation: false,
    grid: [grid],
    xAxis: [{ type: "time", min: shown[0], max: shown[1] }],
    yAxis: [{ type: "value", scale: true }],
    series: [
      {
        type: "line",
        data: [
          [shown[0], 10],
          [shown[1], 20],
        ],
      },
      findMarkerSeries(events, 0),
    ],
  });
  const svg = chart.renderToSVGString();
  const lines = [...svg.matchAll(/<path d="M(-?[\d.]+) (-?[\d.]+)L(-?[\d.]+) (-?[\d.]+)"[^>]*stroke="([^"]+)"/g)]
    .filter((match) => match[5] === findMarkerColor)
    .map((match) => match.slice(1, 5).map(Number));
  return {
    lines,
    valueExtent: (chart as unknown as WithModel).getModel().getComponent("yAxis", 0).axis.scale.getExtent(),
  };
}

describe("find markers", () => {
  it("draws a vertical line over the whole grid at each of the first 200 event times", () => {
    const events: Point[] = Array.from({ length: 300 }, (_, i) => [i * 10, 15]);
    const { lines } = draw(events, [0, 5000]);
    expect(lines).toHaveLength(200);
    lines.forEach(([x1, y1, x2, y2], i) => {
      expect(x1).toBeCloseTo(grid.left + (i * 10 * grid.width) / 5000, 0);
      expect([x2, y1, y2]).toEqual([x1, grid.top, grid.top + grid.height]);
    });
  });

  it("leaves out events outside the shown time and does not stretch the value axis", () => {
    const events: Point[] = [
      [-1000, 1e9],
      [2500, 1e9],
      [9000, -1e9],
    ];
    const { lines, valueExtent } = draw(events, [0, 5000]);
    expect(lines.map(([x]) => x)).toEqual([grid.left + grid.width / 2]);
    expect(valueExtent[0]).toBeGreaterThanOrEqual(0);
    expect(valueExtent[1]).toBeLessThanOrEqual(30);
  });
});
