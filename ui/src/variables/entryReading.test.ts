import { describe, expect, it } from "vitest";
import { gridLinesValue, readGridLines, readInteger } from "./entryReading";

describe("readInteger", () => {
  it.each([
    ["12.5 rounds half up", "12.5", 1, undefined, 13],
    ["2.5 rounds half up", "2.5", 0, undefined, 3],
    ["blanks around are ignored", " 40 ", 1, undefined, 40],
    ["exponent notation", "1e3", 1, undefined, 1000],
    ["empty reads as 0, refused where 0 is out of bounds", "", 1, undefined, null],
    ["empty reads as 0 where 0 is allowed (Rack)", "", 0, 255, 0],
    ["0 refused for a Rate", "0", 1, undefined, null],
    ["-3 refused for a Rate", "-3", 1, undefined, null],
    ["a negative offset is refused", "-1", 0, undefined, null],
    ["Port 65535 accepted", "65535", 1, 65535, 65535],
    ["Port 65536 refused", "65536", 1, 65535, null],
    ["Slot 255 accepted", "255", 0, 255, 255],
    ["Slot 256 refused", "256", 0, 255, null],
    ["Bit 7 accepted", "7", 0, 7, 7],
    ["Bit 8 refused", "8", 0, 7, null],
    ["7.4 rounds down into bounds", "7.4", 0, 7, 7],
    ["not a number at all", "abc", 0, undefined, null],
    ["infinite", "1e400", 1, undefined, null],
  ])("%s", (_, text, min, max, expected) => {
    expect(readInteger(text, min, max)).toBe(expected);
  });
});

describe("grid lines", () => {
  it.each([
    ["0 reads as 1", "0", 1],
    ["25 reads as 20", "25", 20],
    ["7.5 reads as 8", "7.5", 8],
    ["4.2 reads as 4", "4.2", 4],
    ["empty reads as automatic", "  ", null],
    ["text that is no number changes nothing", "x", undefined],
  ])("%s", (_, text, expected) => {
    expect(readGridLines(text)).toBe(expected);
  });

  it.each([
    [null, null],
    [undefined, null],
    [0, null],
    [0.4, null],
    [0.5, 1],
    [7.5, 8],
    [20, 20],
    [37, 20],
  ])("stored %s is shown as %s", (stored, shown) => {
    expect(gridLinesValue(stored)).toBe(shown);
  });
});
