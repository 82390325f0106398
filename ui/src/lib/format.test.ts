import { describe, expect, it } from "vitest";
import { decimalText, formatClock, formatDelta, majorMinor, parseNumber } from "./format";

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

describe("decimalText", () => {
  it.each([
    [72, "72"],
    [0.1 + 0.2, "0.30000000000000004"],
    [0.000001, "0.000001"],
    [1e-7, "0.0000001"],
    [1.234567e-7, "0.0000001234567"],
    [-2.5e-9, "-0.0000000025"],
    [5e-324, `0.${"0".repeat(323)}5`],
    [1e21, "1000000000000000000000"],
    [-1.5e22, "-15000000000000000000000"],
    [Number.MAX_VALUE, `17976931348623157${"0".repeat(292)}`],
  ])("%s is written in full", (value, expected) => {
    expect(decimalText(value)).toBe(expected);
    expect(Number(decimalText(value))).toBe(value);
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
