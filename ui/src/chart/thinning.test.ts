import { describe, expect, it } from "vitest";
import type { Point } from "../api/types";
import { thinForDrawing } from "./thinning";

const series = (count: number, value: (i: number) => number | null = (i) => Math.sin(i / 7)): Point[] =>
  Array.from({ length: count }, (_, i) => [i * 10, value(i)]);

describe("thinForDrawing", () => {
  it.each([
    ["a small buffer", series(400), 100],
    ["no buckets", series(5000), 0],
    ["a buffer of one moment", Array.from({ length: 1000 }, () => [5, 1] as Point), 10],
  ])("returns %s unchanged", (_name, points, buckets) => {
    expect(thinForDrawing(points, null, buckets)).toBe(points);
  });

  it("keeps the first and last points, time order, and at most two points per bucket plus the ends", () => {
    const points = series(10_000);
    const thinned = thinForDrawing(points, null, 100);
    expect(thinned[0]).toBe(points[0]);
    expect(thinned.at(-1)).toBe(points.at(-1));
    expect(thinned.length).toBeLessThanOrEqual(2 * 101 + 2);
    expect(thinned.every((point, i) => i === 0 || point[0] >= thinned[i - 1][0])).toBe(true);
  });

  it("keeps each bucket's lowest and highest value", () => {
    const points = series(1000, (i) => (i === 555 ? 99 : i === 556 ? -99 : 0));
    const values = thinForDrawing(points, null, 10).map(([, value]) => value);
    expect(values).toContain(99);
    expect(values).toContain(-99);
  });

  it("keeps a null value so the line keeps its gap", () => {
    const points = series(1000, (i) => (i === 500 ? null : 1));
    expect(thinForDrawing(points, null, 10).some(([, value]) => value === null)).toBe(true);
  });

  it("gives the view finer buckets than the rest of the buffer", () => {
    const points = series(100_000);
    const view = { from: 500_000, to: 510_000 };
    const thinned = thinForDrawing(points, view, 100);
    const inView = thinned.filter(([ts]) => ts >= view.from && ts <= view.to).length;
    const before = thinned.filter(([ts]) => ts < view.from).length;
    expect(inView).toBeGreaterThan(150);
    expect(before).toBeLessThan(110);
    expect(thinned.length).toBeLessThan(600);
  });
});
