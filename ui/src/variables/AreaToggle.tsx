import type { ChartArea } from "../api/types";
import { AreaIcon } from "../chart/AreaIcon";
import { IconButton } from "../dialog/IconButton";
import { mergeClasses } from "../lib/classNames";

/** Moves a graph variable between the overview and its own row; drawn in the accent colour on its own row. */
export function AreaToggle({
  area,
  className,
  onArea,
}: {
  area: ChartArea | undefined;
  className: string;
  onArea: (area: ChartArea) => void;
}) {
  const title =
    area === "perRow"
      ? "Shown in the per-row graph — click to move to the overview"
      : "Shown in the overview graph — click to move to the per-row graph";
  return (
    <IconButton
      title={title}
      className={mergeClasses(className, area === "perRow" && "text-brand")}
      onClick={() => onArea(area === "perRow" ? "overview" : "perRow")}
    >
      <AreaIcon area={area} />
    </IconButton>
  );
}
