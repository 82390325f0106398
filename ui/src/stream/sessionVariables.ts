import type { Variable } from "../api/types";
import { variableKey } from "../lib/variableKey";
import type { SessionVariable } from "../stores/sessions";

/** The session variables of a recording restored for these graph variables: one per variable, under its key. */
export function sessionVariablesOf(variables: readonly Variable[]): SessionVariable[] {
  return variables.map((variable) => ({
    id: variableKey(variable),
    name: variable.name,
    measureId: variable.measureId ?? null,
    color: variable.color,
  }));
}
