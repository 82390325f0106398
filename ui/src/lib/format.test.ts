import { describe, expect, it } from "vitest";
import { formatClock, formatDelta, majorMinor, parseNumber } from "./format";

describe("formatClock", () => {
  it.each([
    ["5 ms after local midnight", new Date(2026, 0, 2, 0, 0, 0, 5), "00:00:00.005"],
    ["an afternoon moment", new Date(2026, 5, 30, 13, 7, 9, 120), "13:07:09.120"],
    ["the last millisecond of a day", new Date(2026, 11, 31, 23, 59, 59, 999), "23:59:59.999"],
  ])("%s", (_name, date, expected) => {
    expect(formatClock(date.getTime())).toBe(expected);
  });
});

describe("formatDelta", () => {
  it.each([
    [1500, "1.500 s"],
    [-250, "-250 ms"],
    [1000, "1.000 s"],
    [999.6, "1000 ms"],
    [0, "0 ms"],
    [-1234.5678, "-1.235 s"],
    [0.4, "0 ms"],
  ])("%d gives %s", (ms, expected) => {
    expect(formatDelta(ms)).toBe(expected);
  });
});

describe("majorMinor", () => {
  it.each([
    ["0.1.0", "0.1"],
    ["2", "2"],
    ["1.2", "1.2"],
    ["1.2.3-beta.4", "1.2"],
  ])("%s gives %s", (version, expected) => {
    expect(majorMinor(version)).toBe(expected);
  });
});

describe("parseNumber", () => {
  it.each([
    ["", null],
    ["   ", null],
    ["abc", null],
    ["1,5", null],
    ["Infinity", null],
    ["-Infinity", null],
    [" 1e3 ", 1000],
    ["0x10", 16],
    ["-2.5", -2.5],
    ["12abc", null],
  ])("%j gives %j", (text, expected) => {
    expect(parseNumber(text)).toBe(expected);
  });
});
