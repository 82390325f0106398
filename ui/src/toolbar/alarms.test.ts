import { describe, expect, test } from "vitest";
import type { Point, Variable } from "../api/types";
import { alarmsOf, alarmTitle } from "./alarms";

const variable = (id: string, extra: Partial<Variable> = {}): Variable => ({
  id,
  name: `Sig ${id}`,
  area: "overview",
  color: "#fff",
  visible: true,
  warnThreshold: 10,
  critThreshold: 20,
  unit: "bar",
  ...extra,
});
const buffers: Record<string, Point[]> = {
  a: [
    [1, 5],
    [2, 12],
  ],
  b: [[1, 25]],
  c: [[1, 15.5]],
  hidden: [[1, 99]],
  gap: [
    [1, 99],
    [2, null],
  ],
  calm: [[1, 3]],
};

describe("alarms", () => {
  test("visible variables at a level in trace order; hidden ones and a null last value add nothing", () => {
    const variables = [
      variable("a"),
      variable("hidden", { visible: false }),
      variable("b"),
      variable("gap"),
      variable("calm"),
      variable("c"),
      variable("none"),
    ];
    const alarms = alarmsOf(variables, buffers);
    expect(alarms.map(({ variable: v, level }) => [v.id, level])).toEqual([
      ["a", "warn"],
      ["b", "crit"],
      ["c", "warn"],
    ]);
    expect(alarmTitle(alarms)).toBe(
      "Sig a: latest 12 ≥ warn threshold 10\nSig b: latest 25 ≥ crit threshold 20\nSig c: latest 15.5 ≥ warn threshold 10",
    );
  });

  test("values and thresholds read as plain decimals, never with an exponent", () => {
    const latest = { tiny: [[1, 1.234567e-7]] as Point[], huge: [[1, 1e21]] as Point[] };
    const variables = [
      variable("tiny", { warnThreshold: 1e-7, critThreshold: null }),
      variable("huge", { critThreshold: 2.5e20 }),
    ];
    expect(alarmTitle(alarmsOf(variables, latest))).toBe(
      "Sig tiny: latest 0.0000001234567 ≥ warn threshold 0.0000001\nSig huge: latest 1000000000000000000000 ≥ crit threshold 250000000000000000000",
    );
  });

  test("an alias names the buffer", () => {
    expect(alarmsOf([variable("x", { alias: "b" })], buffers)).toHaveLength(1);
  });
});
