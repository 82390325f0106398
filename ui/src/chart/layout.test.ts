import { describe, expect, it } from "vitest";
import { gridIndexAt, layoutGrids } from "./layout";

describe("layoutGrids", () => {
  it.each([
    ["overview alone", 600, 0, 3, { showOverview: true, overview: { top: 28, height: 512 }, rows: [], gridOffset: 1 }],
    [
      "no variables at all",
      600,
      0,
      0,
      { showOverview: true, overview: { top: 28, height: 512 }, rows: [], gridOffset: 1 },
    ],
    ["height 0 gives the minimum usable height", 0, 0, 1, { overview: { top: 28, height: 120 } }],
    [
      "2 rows beside 3 overview variables",
      600,
      2,
      3,
      { showOverview: true, overview: { top: 28, height: 260 }, rows: [304, 430], rowH: 110, gridOffset: 1 },
    ],
    ["3 rows only", 600, 3, 0, { showOverview: false, rows: [28, 204, 380], rowH: 160, gridOffset: 0 }],
    [
      "one row and one overview variable at height 0",
      0,
      1,
      1,
      { overview: { top: 28, height: 64 }, rows: [108], rowH: 66 },
    ],
    ["many rows reach past the slider zone", 600, 10, 1, { overview: { top: 28, height: 64 }, rowH: 36 }],
    ["rows only never go below 36 px", 100, 5, 0, { rows: [28, 80, 132, 184, 236], rowH: 36 }],
  ])("%s", (_name, height, rows, overview, expected) => {
    expect(layoutGrids(height, rows, overview)).toMatchObject(expected);
  });

  it("places 10 rows beside an overview from 108 to 576", () => {
    const { rows } = layoutGrids(600, 10, 1);
    expect(rows[0]).toBe(108);
    expect(rows.at(-1)).toBe(576);
  });
});

describe("gridIndexAt", () => {
  const both = layoutGrids(600, 2, 3); // overview 28..288, rows 304..414 and 430..540
  const rowsOnly = layoutGrids(600, 3, 0); // rows 28..188, 204..364, 380..540
  it.each([
    ["the overview's top edge", both, 28, 0],
    ["the overview's bottom edge", both, 288, 0],
    ["the gap below the overview", both, 296, null],
    ["the first row", both, 304, 1],
    ["the second row's bottom edge", both, 540, 2],
    ["above the first grid", both, 10, null],
    ["below the last grid", both, 600, null],
    ["the first row without overview", rowsOnly, 28, 0],
    ["the gap between rows", rowsOnly, 196, null],
    ["the third row without overview", rowsOnly, 400, 2],
  ])("%s", (_name, layout, y, expected) => {
    expect(gridIndexAt(y, layout)).toBe(expected);
  });
});
