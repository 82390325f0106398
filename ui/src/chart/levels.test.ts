import { describe, expect, it } from "vitest";
import type { Variable } from "../api/types";
import { lastValue, levelTitle, thresholdLevel, variableLabel, variableLevel } from "./levels";

const variable = (extra: Partial<Variable> = {}): Variable => ({
  id: "v",
  name: "Temp",
  area: "overview",
  color: "#fff",
  visible: true,
  ...extra,
});

describe("thresholdLevel", () => {
  const both = variable({ warnThreshold: 50, critThreshold: 80 });
  it.each([
    ["below both", both, 49.9, null],
    ["exactly at warn", both, 50, "warn"],
    ["between", both, 79, "warn"],
    ["exactly at crit", both, 80, "crit"],
    ["only a warn threshold is never crit", variable({ warnThreshold: 50 }), 1e9, "warn"],
    ["only a crit threshold", variable({ critThreshold: 80 }), 60, null],
    ["no thresholds", variable(), 1e9, null],
    ["a null value", both, null, null],
    ["no value", both, undefined, null],
    ["NaN", both, NaN, null],
    ["a zero threshold is a threshold", variable({ warnThreshold: 0 }), 0, "warn"],
  ])("%s", (_name, v, value, expected) => {
    expect(thresholdLevel(v, value)).toBe(expected);
  });
});

describe("variableLevel and lastValue", () => {
  it.each([
    [
      "the last point of its own buffer",
      variable({ warnThreshold: 1 }),
      {
        v: [
          [1, 0],
          [2, 5],
        ],
      },
      5,
      "warn",
    ],
    [
      "the buffer of its alias",
      variable({ alias: "flow", critThreshold: 1 }),
      { flow: [[1, 2]], v: [[1, 0]] },
      2,
      "crit",
    ],
    [
      "a null last point has no level",
      variable({ warnThreshold: 1 }),
      {
        v: [
          [1, 5],
          [2, null],
        ],
      },
      null,
      null,
    ],
    ["a missing buffer", variable({ warnThreshold: 1 }), {}, undefined, null],
    ["an empty buffer", variable({ warnThreshold: 1 }), { v: [] }, undefined, null],
  ] as const)("%s", (_name, v, buffers, value, level) => {
    const points = buffers as unknown as Record<string, [number, number | null][]>;
    expect(lastValue(points, v)).toBe(value);
    expect(variableLevel(points, v)).toBe(level);
  });
});

describe("levelTitle", () => {
  it.each([
    ["warn", variable({ warnThreshold: 1e-7 }), "Above warn threshold (0.0000001)"],
    ["crit", variable({ warnThreshold: 1, critThreshold: 2.5e21 }), "Above crit threshold (2500000000000000000000)"],
  ] as const)("%s names its own threshold as a plain decimal", (level, at, title) => {
    expect(levelTitle(at, level)).toBe(title);
  });
});

describe("variableLabel", () => {
  it.each([
    [variable({ unit: "°C" }), "Temp (°C)"],
    [variable({ unit: "" }), "Temp"],
    [variable({ unit: null }), "Temp"],
    [variable(), "Temp"],
  ])("%j", (v, expected) => {
    expect(variableLabel(v)).toBe(expected);
  });
});
