import { describe, expect, it } from "vitest";
import type { Point } from "../api/types";
import { RecordedPoints } from "../stores/recording";
import { drawnPoints } from "./thinning";

const series = (count: number, value: (i: number) => number | null = (i) => Math.sin(i / 7)): Point[] =>
  Array.from({ length: count }, (_, i) => [i * 10, value(i)]);

/** The drawn pairs back as points, NaN as null. */
const pairs = (flat: Float64Array): Point[] =>
  Array.from({ length: flat.length / 2 }, (_, i) => [
    flat[2 * i],
    Number.isNaN(flat[2 * i + 1]) ? null : flat[2 * i + 1],
  ]);

describe("drawnPoints", () => {
  it.each([
    ["a small buffer", series(400), 100],
    ["no buckets", series(5000), 0],
    ["a buffer of one moment", Array.from({ length: 1000 }, () => [5, 1] as Point), 10],
    ["a buffer with gaps", series(50, (i) => (i % 7 === 3 ? null : i)), 100],
    ["an empty buffer", [], 100],
  ])("draws %s whole, a null value as NaN", (_name, points, buckets) => {
    const drawn = drawnPoints(points, null, buckets);
    expect(drawn).toBeInstanceOf(Float64Array);
    expect(pairs(drawn)).toEqual(points);
  });

  it("keeps the first and last points, time order, and at most two points per bucket plus the ends", () => {
    const points = series(10_000);
    const thinned = pairs(drawnPoints(points, null, 100));
    expect(thinned[0]).toEqual(points[0]);
    expect(thinned.at(-1)).toEqual(points.at(-1));
    expect(thinned.length).toBeLessThanOrEqual(2 * 101 + 2);
    expect(thinned.every((point, i) => i === 0 || point[0] >= thinned[i - 1][0])).toBe(true);
  });

  it.each([
    ["the highest then the lowest", 555, 556],
    ["the lowest then the highest", 556, 555],
  ])("keeps each bucket's lowest and highest value in time order: %s", (_name, highAt, lowAt) => {
    const points = series(1000, (i) => (i === highAt ? 99 : i === lowAt ? -99 : 0));
    const kept = pairs(drawnPoints(points, null, 10)).filter(([, value]) => value === 99 || value === -99);
    expect(kept).toEqual([points[Math.min(highAt, lowAt)], points[Math.max(highAt, lowAt)]]);
  });

  it("keeps a null value so the line keeps its gap", () => {
    const points = series(1000, (i) => (i === 500 ? null : 1));
    expect(pairs(drawnPoints(points, null, 10))).toContainEqual([5000, null]);
  });

  it("keeps one point for a bucket whose lowest and highest are the same", () => {
    const points = series(1000, () => 1);
    expect(pairs(drawnPoints(points, null, 10)).length).toBe(12);
  });

  it("gives the view finer buckets than the rest of the buffer", () => {
    const points = series(100_000);
    const view = { from: 500_000, to: 510_000 };
    const thinned = pairs(drawnPoints(points, view, 100));
    const inView = thinned.filter(([ts]) => ts >= view.from && ts <= view.to).length;
    const before = thinned.filter(([ts]) => ts < view.from).length;
    expect(inView).toBeGreaterThan(150);
    expect(before).toBeLessThan(110);
    expect(thinned.length).toBeLessThan(600);
  });

  it.each([
    ["whole", series(300, (i) => (i % 11 === 4 ? null : i % 5)), null, 100],
    ["thinned", series(50_000, (i) => (i % 977 === 3 ? null : Math.cos(i / 40))), null, 100],
    ["thinned around a view", series(50_000), { from: 100_000, to: 120_000 }, 80],
  ])("draws a recording exactly as the same points in an array: %s", (_name, points, view, buckets) => {
    const recording = new RecordedPoints(points.length, points);
    expect(drawnPoints(recording, view, buckets)).toEqual(drawnPoints(points, view, buckets));
  });

  it("takes points that arrived out of time order", () => {
    const points = series(10_000);
    points.splice(5000, 0, [10, 7]);
    const thinned = pairs(drawnPoints(points, null, 100));
    expect(thinned).toContainEqual([10, 7]);
  });
});

describe("drawnPoints, called again and again", () => {
  it("gives each call an array of its own, exactly as long as what it drew, that later calls leave alone", () => {
    const first = drawnPoints(series(10_000), null, 100);
    const kept = Array.from(first);
    // A larger thinning after it, as a wider chart or another buffer asks.
    const second = drawnPoints(
      series(50_000, (i) => -i),
      null,
      2000,
    );
    const small = drawnPoints(series(30), null, 100);
    expect(Array.from(first)).toEqual(kept);
    expect(first.byteLength).toBe(first.buffer.byteLength);
    expect(second.buffer).not.toBe(first.buffer);
    expect(pairs(small)).toEqual(series(30));
  });
});
