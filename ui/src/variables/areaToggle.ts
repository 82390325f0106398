import type { ChartArea } from "../api/types";

/** "perRow" moves to the overview; anything else, absent included, to its own row. */
export const toggledArea = (area: ChartArea | undefined): ChartArea => (area === "perRow" ? "overview" : "perRow");

export function areaTitle(area: ChartArea | undefined): string {
  return area === "perRow"
    ? "Shown in the per-row graph — click to move to the overview"
    : "Shown in the overview graph — click to move to the per-row graph";
}
