import { memo } from "react";
import type { Measure, Variable } from "../api/types";
import { Dropdown } from "../controls/Dropdown";
import { firstClickOnly } from "../controls/firstClickOnly";
import {
  CopyIcon,
  CriticalIcon,
  GridIcon,
  LinkIcon,
  MaxIcon,
  MinIcon,
  TagIcon,
  TrashIcon,
  WarningIcon,
} from "../controls/icons";
import { useProjects } from "../stores/projects";
import { IconButton } from "../dialog/IconButton";
import { AreaToggle } from "./AreaToggle";
import { ColorSwatch } from "./ColorSwatch";
import { GridLinesInput } from "./GridLinesInput";
import { IconOverlay } from "./IconOverlay";
import { OptionalNumberInput } from "./OptionalNumberInput";
import { editVariables } from "./traceEdits";
import { useFieldText } from "./useFieldText";
import type { VariablePatch } from "./useVariablePatch";

export const variableColumns = "20px minmax(0,1fr) 130px 70px 40px 40px 40px";

interface VariableEntryProps {
  traceId: string;
  variable: Variable;
  measures: Measure[];
  patch: VariablePatch;
}

const showText = (value: string | null) => value ?? "";

function measureOptions(measures: Measure[]) {
  return [
    { value: "", label: "No measure" },
    ...measures.map((measure) => ({ value: measure.id, label: measure.name })),
  ];
}

function unitOptions(measure: Measure | undefined) {
  return [{ value: "", label: "—" }, ...(measure?.units ?? []).map(({ unit }) => ({ value: unit, label: unit }))];
}

/**
 * One graph variable of the dialog: three lines of controls that each write at once.
 * An edit of one variable leaves the others' objects as they were, so their entries
 * are not drawn again.
 */
export const VariableEntry = memo(function VariableEntry({ traceId, variable, measures, patch }: VariableEntryProps) {
  const cloneVariable = useProjects((state) => state.cloneVariable);
  const updateCurrent = useProjects((state) => state.updateCurrent);
  const name = useFieldText<string>(variable.name, showText, true);
  const alias = useFieldText<string | null>(variable.alias ?? null, showText, true);
  const measureId = variable.measureId ?? null;
  const measure = measures.find((entry) => entry.id === measureId);
  const write = (fields: Partial<Variable>) => patch(variable.id, fields);
  const writeField =
    <K extends keyof Variable>(key: K) =>
    (value: Variable[K]) =>
      write({ [key]: value });
  const iconButton = "btn-ghost justify-center !px-0 !py-1";

  return (
    <div className="flex flex-col gap-1 border-b border-edge/60 py-2" data-variable-id={variable.id}>
      <div className="grid items-center gap-2" style={{ gridTemplateColumns: variableColumns }}>
        <ColorSwatch color={variable.color} size={20} title="Color" onColor={(color) => void write({ color })} />
        <IconOverlay icon={<TagIcon size={12} />}>
          <input
            className="input w-full pl-7"
            title="Display name"
            value={name.text}
            onChange={(event) => name.typed(event.target.value, event.target.value, writeField("name"))}
          />
        </IconOverlay>
        <Dropdown
          value={measureId ?? ""}
          options={measureOptions(measures)}
          title="Measure (app-level)"
          onValue={(value) => void write({ measureId: value === "" ? null : value, unit: null })}
        />
        <Dropdown
          value={variable.unit ?? ""}
          options={unitOptions(measure)}
          disabled={measureId === null}
          title="Unit (from the assigned measure)"
          onValue={(value) => void write({ unit: value === "" ? null : value })}
        />
        <AreaToggle area={variable.area} className={iconButton} onArea={(area) => void write({ area })} />
        <IconButton
          className={iconButton}
          title="Clone variable"
          onClick={() => void cloneVariable(traceId, variable.id)}
        >
          <CopyIcon />
        </IconButton>
        <IconButton
          className={`${iconButton} text-rose-400`}
          title="Remove variable"
          onClick={firstClickOnly(
            () =>
              void updateCurrent(editVariables(traceId, (list) => list.filter((entry) => entry.id !== variable.id))),
          )}
        >
          <TrashIcon />
        </IconButton>
      </div>
      <div className="grid items-center gap-2" style={{ gridTemplateColumns: variableColumns }}>
        <span />
        <IconOverlay icon={<LinkIcon size={12} />}>
          <input
            className="input w-full pl-7 font-mono text-xs"
            placeholder="source variable id"
            title="Source data point id this variable reads — an id from the connector above"
            value={alias.text}
            onChange={(event) => alias.typed(event.target.value, event.target.value || null, writeField("alias"))}
          />
        </IconOverlay>
      </div>
      <div className="flex items-center gap-2 pl-7">
        <GridLinesInput
          id={`grid-lines-${variable.id}`}
          value={variable.gridLines}
          icon={<GridIcon size={12} />}
          title="Row grid lines — applies to this variable's row in the stacked graph only (empty = auto)"
          onCommit={writeField("gridLines")}
        />
        <OptionalNumberInput
          value={variable.minOverride}
          icon={<MinIcon size={12} />}
          placeholder="min"
          title="Min — overrides the unit's range for this variable's row (per-row graph only; empty = auto)"
          onCommit={writeField("minOverride")}
        />
        <OptionalNumberInput
          value={variable.maxOverride}
          icon={<MaxIcon size={12} />}
          placeholder="max"
          title="Max — overrides the unit's range for this variable's row (per-row graph only; empty = auto)"
          onCommit={writeField("maxOverride")}
        />
        <span className="h-5 w-px shrink-0 bg-edge" />
        <OptionalNumberInput
          value={variable.warnThreshold}
          icon={<WarningIcon size={12} className="text-amber-400" />}
          placeholder="warn"
          title="Warning threshold — flagged amber while the live value is at or above it (empty = off)"
          onCommit={writeField("warnThreshold")}
        />
        <OptionalNumberInput
          value={variable.critThreshold}
          icon={<CriticalIcon size={12} className="text-rose-400" />}
          placeholder="crit"
          title="Critical threshold — flagged red while the live value is at or above it (empty = off)"
          onCommit={writeField("critThreshold")}
        />
      </div>
    </div>
  );
});
