import { describe, expect, it } from "vitest";
import type { Point } from "../api/types";
import { RecordedPoints } from "./recording";

const pointsUpTo = (count: number): Point[] => Array.from({ length: count }, (_, i) => [i, i]);

describe("RecordedPoints", () => {
  it.each([
    ["below capacity", 3, 2],
    ["exactly at capacity", 3, 3],
    ["one over capacity", 3, 4],
    ["past the first compaction", 3, 7],
    ["many compactions later", 3, 100],
    ["capacity one", 1, 5],
  ])("keeps the newest points %s", (_name, capacity, pushes) => {
    const recording = new RecordedPoints(capacity);
    for (const point of pointsUpTo(pushes)) recording.push(point);
    const expected = pointsUpTo(pushes).slice(-capacity);
    expect(recording.length).toBe(expected.length);
    expect(recording.toArray()).toEqual(expected);
    expect(recording.at(0)).toEqual(expected[0]);
    expect(recording.at(expected.length - 1)).toEqual(expected.at(-1));
    expect(recording.at(expected.length)).toBeUndefined();
  });

  it("trims an over-long starting list to capacity on the next append", () => {
    const recording = new RecordedPoints(3, pointsUpTo(5));
    expect(recording.length).toBe(5);
    recording.push([5, 5]);
    expect(recording.toArray()).toEqual(pointsUpTo(6).slice(-3));
  });

  it("holds a loaded recording on its arrays, a NaN value as null, and appends past them", () => {
    const times = new Float64Array([10, 20, 30]);
    const values = new Float64Array([1, NaN, 3]);
    const recording = RecordedPoints.ofColumns(3, times, values);
    expect(recording.toArray()).toEqual([
      [10, 1],
      [20, null],
      [30, 3],
    ]);
    expect([recording.at(-1), recording.at(-4), recording.time(1), recording.value(1)]).toEqual([
      [30, 3],
      undefined,
      20,
      null,
    ]);
    recording.push([40, 4]);
    recording.push([50, null]);
    expect(recording.toArray()).toEqual([
      [30, 3],
      [40, 4],
      [50, null],
    ]);
    expect([recording.start, recording.end]).toEqual([2, 5]);
    const sent = recording.columnsFrom(4);
    expect([Array.from(sent.times), Array.from(sent.values)]).toEqual([[50], [NaN]]);
  });

  it("leaves points with a null value out of finitePoints only", () => {
    const recording = new RecordedPoints(4, [
      [1, 1],
      [2, null],
      [3, 3],
    ]);
    recording.push([4, null]);
    recording.push([5, 5]);
    expect(recording.toArray()).toEqual([
      [2, null],
      [3, 3],
      [4, null],
      [5, 5],
    ]);
    expect(recording.finitePoints()).toEqual([
      [3, 3],
      [5, 5],
    ]);
  });
});
