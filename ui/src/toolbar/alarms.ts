// The toolbar's alarm list: visible graph variables whose latest value stands at a level.
import type { Variable } from "../api/types";
import { lastValue, levelThreshold, thresholdLevel, type Level } from "../chart/levels";
import { decimalText } from "../lib/format";
import type { PointSeries } from "../stores/recording";

export interface Alarm {
  variable: Variable;
  level: Level;
  value: number;
}

export function alarmsOf(variables: readonly Variable[], buffers: Record<string, PointSeries>): Alarm[] {
  const alarms: Alarm[] = [];
  for (const variable of variables) {
    if (!variable.visible) continue;
    const value = lastValue(buffers, variable);
    const level = thresholdLevel(variable, value);
    if (level && typeof value === "number") alarms.push({ variable, level, value });
  }
  return alarms;
}

/** One line per alarm, as the badge's title shows them. */
export function alarmTitle(alarms: readonly Alarm[]): string {
  return alarms
    .map(({ variable, level, value }) => {
      const threshold = decimalText(levelThreshold(variable, level));
      return `${variable.name}: latest ${decimalText(value)} ≥ ${level} threshold ${threshold}`;
    })
    .join("\n");
}
