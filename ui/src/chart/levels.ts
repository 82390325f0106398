// Threshold levels and labels of graph variables, shared by every view that shows them.
import type { Variable } from "../api/types";
import { decimalText } from "../lib/format";
import { variableKey } from "../lib/variableKey";
import type { PointSeries } from "../stores/recording";

export type Level = "warn" | "crit";

export const levelColors: Record<Level, string> = { warn: "#fbbf24", crit: "#fb7185" };

type Buffers = Record<string, PointSeries>;

/** The value of the last point of the variable's window; undefined when there is none. */
export function lastValue(buffers: Buffers, variable: Variable): number | null | undefined {
  const points = buffers[variableKey(variable)];
  return points?.at(-1)?.[1];
}

/** Only the upper side counts: crit at or above its threshold, else warn at or above its own. */
export function thresholdLevel(variable: Variable, value: number | null | undefined): Level | null {
  if (typeof value !== "number" || !Number.isFinite(value)) return null;
  if (variable.critThreshold != null && value >= variable.critThreshold) return "crit";
  if (variable.warnThreshold != null && value >= variable.warnThreshold) return "warn";
  return null;
}

/** The threshold of the level a variable stands at; a level exists only with its threshold. */
export function levelThreshold(variable: Variable, level: Level): number {
  return (level === "crit" ? variable.critThreshold : variable.warnThreshold)!;
}

/** The title of a mark that shows a variable's level. */
export function levelTitle(variable: Variable, level: Level): string {
  return `Above ${level} threshold (${decimalText(levelThreshold(variable, level))})`;
}

export function variableLevel(buffers: Buffers, variable: Variable): Level | null {
  return thresholdLevel(variable, lastValue(buffers, variable));
}

export function variableLabel(variable: Variable): string {
  return variable.unit ? `${variable.name} (${variable.unit})` : variable.name;
}
