// How measures are listed and how the editor's text rows become units.
import type { Measure, MeasureUnit } from "../api/types";
import { parseNumber } from "../lib/format";

/** One unit row of the editor, as typed. */
export interface UnitRow {
  unit: string;
  min: string;
  max: string;
}

export const emptyUnitRow: Readonly<UnitRow> = Object.freeze({ unit: "", min: "", max: "" });

/** Standard measures first, then the user's; each group by name in the locale's order. */
export function sortedMeasures(measures: readonly Measure[]): Measure[] {
  return [...measures].sort((a, b) => Number(b.builtin) - Number(a.builtin) || a.name.localeCompare(b.name));
}

// The core leaves a missing bound out of its answer rather than writing null.
const boundText = (bound: number | null | undefined) => (bound == null ? "auto" : String(bound));
const fieldText = (bound: number | null | undefined) => (bound == null ? "" : String(bound));

/** "(min…max)" with "auto" for a missing bound; empty when the unit has no bound at all. */
export function boundsText(unit: MeasureUnit): string {
  if (unit.min == null && unit.max == null) return "";
  return `(${boundText(unit.min)}…${boundText(unit.max)})`;
}

export const unitChipText = (unit: MeasureUnit) => unit.unit + boundsText(unit);

/** The rows an editor starts with: the measure's units, or one empty row for a new measure. */
export function unitRowsOf(measure: Measure | null): UnitRow[] {
  if (!measure || measure.units.length === 0) return [{ ...emptyUnitRow }];
  return measure.units.map((unit) => ({
    unit: unit.unit,
    min: fieldText(unit.min),
    max: fieldText(unit.max),
  }));
}

/** The units the rows describe; rows without a unit name are dropped, unreadable bounds become none. */
export function unitsOfRows(rows: readonly UnitRow[]): MeasureUnit[] {
  return rows
    .map((row) => ({ unit: row.unit.trim(), min: parseNumber(row.min), max: parseNumber(row.max) }))
    .filter((unit) => unit.unit !== "");
}
