// The vertical and horizontal marker lines of the chart.
import type { Variable } from "../api/types";
import { formatClock } from "../lib/format";
import { levelColors } from "./levels";

export const cursorColors = { A: "#f59e0b", B: "#38bdf8" } as const;

export type MarkLineItem = Record<string, unknown>;

function cursorLine(name: "A" | "B", ts: number, showLabel: boolean): MarkLineItem {
  const color = cursorColors[name];
  return {
    xAxis: ts,
    lineStyle: { color, width: 1.5, type: "solid" },
    label: { show: showLabel, formatter: `${name} ${formatClock(ts)}`, color, position: "end" },
  };
}

export function refMarkLines(refA: number | null, refB: number | null, showLabels: boolean): MarkLineItem[] {
  const items: MarkLineItem[] = [];
  if (refA !== null) items.push(cursorLine("A", refA, showLabels));
  if (refB !== null) items.push(cursorLine("B", refB, showLabels));
  return items;
}

function thresholdLine(level: "warn" | "crit", value: number): MarkLineItem {
  const color = levelColors[level];
  return {
    yAxis: value,
    lineStyle: { color, width: 1, type: "dashed" },
    label: { show: true, formatter: level, position: "insideEndTop", color, fontSize: 10 },
  };
}

export function thresholdMarkLines(variable: Variable): MarkLineItem[] {
  const items: MarkLineItem[] = [];
  if (variable.warnThreshold != null) items.push(thresholdLine("warn", variable.warnThreshold));
  if (variable.critThreshold != null) items.push(thresholdLine("crit", variable.critThreshold));
  return items;
}
