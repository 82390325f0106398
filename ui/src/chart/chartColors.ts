import type { ChartColors } from "./chartOption";
import { themeColor } from "./themeColor";

const hexColor = /^#[0-9a-fA-F]{6}$/;

/** The chart's colours from the theme as it is now. */
export function readChartColors(): ChartColors {
  const panel = themeColor("--panel", "#141f24");
  return {
    axis: themeColor("--ink-faint", "#677e89"),
    split: themeColor("--edge", "#22323a"),
    tooltipBackground: hexColor.test(panel) ? `${panel}eb` : "rgba(15, 23, 42, 0.92)",
    tooltipBorder: themeColor("--edge-strong", "#364e59"),
    tooltipText: themeColor("--ink", "#e2eaee"),
    pointer: themeColor("--ink-ghost", "#4d656f"),
  };
}
