import { describe, expect, it } from "vitest";
import type { Measure } from "../api/types";
import { boundsText, sortedMeasures, unitChipText, unitRowsOf, unitsOfRows } from "./measureList";

const measure = (name: string, builtin: boolean, id = name.toLowerCase()): Measure => ({
  id,
  name,
  builtin,
  units: [],
});

describe("measure list", () => {
  it("puts every standard measure before the user's, each group by name", () => {
    const list = [
      measure("Altitude", false),
      measure("Temperature", true),
      measure("angle", false),
      measure("Pressure", true),
      measure("Zebra", false),
      measure("Current", true),
    ];
    expect(sortedMeasures(list).map((entry) => entry.name)).toEqual([
      "Current",
      "Pressure",
      "Temperature",
      "Altitude",
      "angle",
      "Zebra",
    ]);
    expect(list[0].name).toBe("Altitude");
  });

  it.each([
    [{ unit: "°C", min: 0, max: 100 }, "°C(0…100)"],
    [{ unit: "°C", min: null, max: 10 }, "°C(auto…10)"],
    [{ unit: "bar", min: -1.5, max: null }, "bar(-1.5…auto)"],
    [{ unit: "rpm", min: null, max: null }, "rpm"],
    // As the core sends a unit without bounds: the keys left out.
    [{ unit: "Hz" }, "Hz"],
    [{ unit: "Hz", max: 5 }, "Hz(auto…5)"],
  ])("shows %o as %s", (unit, text) => {
    expect(unitChipText(unit)).toBe(text);
    expect(boundsText(unit)).toBe(text.slice(unit.unit.length));
  });
});

describe("unit rows", () => {
  it("a new measure starts with one empty row; a listed one with its units as text", () => {
    expect(unitRowsOf(null)).toEqual([{ unit: "", min: "", max: "" }]);
    const listed: Measure = {
      id: "t",
      name: "T",
      builtin: true,
      units: [{ unit: "°C", min: 0, max: 100 }, { unit: "K", min: null, max: 0.5 }, { unit: "R" }],
    };
    expect(unitRowsOf(listed)).toEqual([
      { unit: "°C", min: "0", max: "100" },
      { unit: "K", min: "", max: "0.5" },
      { unit: "R", min: "", max: "" },
    ]);
  });

  it("drops blank unit rows, trims names and reads bounds as numbers or none", () => {
    const units = unitsOfRows([
      { unit: "  °C ", min: " 5 ", max: "abc" },
      { unit: "   ", min: "1", max: "2" },
      { unit: "mbar", min: "1e3", max: "0x10" },
      { unit: "", min: "", max: "" },
      { unit: "x", min: "Infinity", max: "" },
    ]);
    expect(units).toEqual([
      { unit: "°C", min: 5, max: null },
      { unit: "mbar", min: 1000, max: 16 },
      { unit: "x", min: null, max: null },
    ]);
  });

  it("rows whose unit names are all blank give no unit", () => {
    expect(unitsOfRows([{ unit: " ", min: "1", max: "2" }])).toEqual([]);
  });
});
