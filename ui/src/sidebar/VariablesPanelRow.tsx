import type { Variable } from "../api/types";
import { levelColors, levelTitle, type Level } from "../chart/levels";
import { IconButton } from "../dialog/IconButton";
import { AreaToggle } from "../variables/AreaToggle";
import { ColorSwatch } from "../variables/ColorSwatch";
import { EyeIcon } from "./panelIcons";
import type { VariablePatch } from "../variables/useVariablePatch";

/** One graph variable in the sidebar: level dot, colour, name, unit, area and visibility. */
export function VariablesPanelRow({
  variable,
  level,
  patch,
}: {
  variable: Variable;
  level: Level | null;
  patch: VariablePatch;
}) {
  const levelColor = level ? levelColors[level] : undefined;
  const write = (fields: Partial<Variable>) => void patch(variable.id, fields);
  const toggle = "rounded p-1 hover:bg-edge";
  return (
    <li className="flex items-center gap-2 px-3 py-1 text-xs">
      {level && (
        <span
          className="h-2 w-2 shrink-0 rounded-full"
          style={{ backgroundColor: levelColor, boxShadow: `0 0 6px ${levelColor}` }}
          title={levelTitle(variable, level)}
        />
      )}
      <ColorSwatch color={variable.color} size={16} title="Variable color" onColor={(color) => write({ color })} />
      <span className="min-w-0 flex-1 truncate" style={{ color: levelColor }} title={variable.name}>
        {variable.name}
      </span>
      <span
        className="w-12 shrink-0 truncate text-right text-ink-faint"
        title={variable.measureId ? "Unit (from the assigned measure)" : "No measure assigned"}
      >
        {variable.unit || "—"}
      </span>
      <AreaToggle area={variable.area} className={`${toggle} text-ink-faint`} onArea={(area) => write({ area })} />
      <IconButton
        className={`${toggle} ${variable.visible ? "text-brand" : "text-ink-faint"}`}
        title={variable.visible ? "Hide variable" : "Show variable"}
        onClick={() => write({ visible: !variable.visible })}
      >
        <EyeIcon open={variable.visible} />
      </IconButton>
    </li>
  );
}
