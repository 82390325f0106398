import { describe, expect, test } from "vitest";
import type { Point } from "../api/types";
import { RecordedPoints } from "../stores/recording";
import type { FindOp } from "../stores/sessions";
import {
  findEvents,
  formatEventValue,
  maxStoredEvents,
  noDataMessage,
  numericValueMessage,
  searchEvents,
} from "./findEvents";

const points = (values: (number | null)[]): Point[] => values.map((value, i) => [1000 + i, value]);

describe("findEvents", () => {
  test.each<{ name: string; values: (number | null)[]; op: FindOp; limit: number; at: number[] }>([
    { name: "rising edges above a value", values: [1, 5, 6, 2, 7], op: "gt", limit: 4, at: [1, 4] },
    { name: "exact equality, each return counts", values: [5, 5, 3, 5], op: "eq", limit: 5, at: [0, 3] },
    { name: "always below gives one event at the first point", values: [1, 2, 3], op: "lt", limit: 10, at: [0] },
    { name: "never satisfied gives none", values: [1, 2, 3], op: "gt", limit: 3, at: [] },
    { name: "an empty buffer gives none", values: [], op: "gt", limit: 0, at: [] },
    {
      name: "null never satisfies less-than (null is not zero)",
      values: [null, 5, null, -1],
      op: "lt",
      limit: 1,
      at: [3],
    },
    { name: "null never equals zero", values: [null, 0], op: "eq", limit: 0, at: [1] },
    { name: "a null gap ends a run, so the return counts again", values: [5, null, 5], op: "gt", limit: 4, at: [0, 2] },
  ])("$name", ({ values, op, limit, at }) => {
    const input = points(values);
    expect(findEvents(input, op, limit)).toEqual(at.map((i) => input[i]));
    expect(findEvents(new RecordedPoints(input.length, input), op, limit)).toEqual(at.map((i) => input[i]));
  });
});

describe("formatEventValue", () => {
  test.each<[number | null, string]>([
    [12, "12"],
    [-3, "-3"],
    [0.1234567, "0.123457"],
    [2.5, "2.5"],
    [56.26065191731709, "56.2607"],
    [1234567.5, "1234570"],
    [-0.000123456789, "-0.000123457"],
    [1e-7 + 1e-14, "0.0000001"],
    [1.234567e-7, "0.000000123457"],
    [-2.5e-9, "-0.0000000025"],
    [1e21, "1000000000000000000000"],
    [-1.234567e22, "-12345670000000000000000"],
    [2 ** 53 + 2, "9007199254740994"],
    [null, "—"],
    [Number.NaN, "—"],
  ])("%s reads %s", (value, text) => {
    expect(formatEventValue(value)).toBe(text);
  });
});

describe("searchEvents", () => {
  const buffer = points([1, 5, 6, 2, 7]);

  test.each(["abc", "Infinity", "", "   ", "1e999"])(
    "the value %j asks for a number and keeps the earlier result",
    (text) => {
      expect(searchEvents("v", buffer, "gt", text)).toEqual({ message: numericValueMessage });
    },
  );

  test("a value between blanks is read", () => {
    const outcome = searchEvents("v", points([10, 12, 12, 13]), "eq", " 12 ");
    expect(outcome).toMatchObject({ result: { value: 12, total: 1, events: [[1001, 12]] }, message: "" });
  });

  test("no points clears the result with its message", () => {
    expect(searchEvents("v", undefined, "gt", "1")).toEqual({ result: null, message: noDataMessage });
    expect(searchEvents("v", [], "gt", "1")).toEqual({ result: null, message: noDataMessage });
  });

  test("600 alternating events keep the first 500 and count them all", () => {
    const alternating = points(Array.from({ length: 1200 }, (_, i) => (i % 2 === 0 ? 1 : 0)));
    const outcome = searchEvents("v", alternating, "gt", "0.5");
    if (!("result" in outcome) || !outcome.result) throw new Error("no result");
    expect(outcome.result.total).toBe(600);
    expect(outcome.result.events).toHaveLength(maxStoredEvents);
    expect(outcome.result.events[499]).toEqual(alternating[998]);
  });
});
