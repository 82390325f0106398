// Graph variables for the source variables that no graph variable reads yet.
import type { SignalSpec, Variable } from "../api/types";

/** A graph variable reading `source` by alias; no area key, so the record's default applies. */
export function graphVariableFor(source: SignalSpec): Variable {
  return {
    id: crypto.randomUUID(),
    name: source.name === "" ? source.id : source.name,
    alias: source.id,
    unit: null,
    measureId: source.measureId ?? null,
    color: source.color,
    visible: true,
  } as Variable;
}

/**
 * The graph variables with one appended per source variable whose id is not empty
 * and no graph variable's alias yet. The aliases are collected once, so two source
 * variables with the same unmatched id both get one.
 */
export function syncedGraphVariables(graphVariables: Variable[], sources: SignalSpec[]): Variable[] {
  const aliases = new Set(graphVariables.flatMap((variable) => (variable.alias ? [variable.alias] : [])));
  const missing = sources.filter((source) => source.id !== "" && !aliases.has(source.id));
  return [...graphVariables, ...missing.map(graphVariableFor)];
}
