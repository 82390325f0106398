import type { Variable } from "../api/types";

/** The key under which a graph variable's points are stored: its alias, else its own id. */
export function variableKey(variable: Pick<Variable, "id" | "alias">): string {
  return variable.alias ? variable.alias : variable.id;
}
