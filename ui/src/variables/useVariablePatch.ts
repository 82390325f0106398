import { useCallback } from "react";
import type { Trace, Variable } from "../api/types";
import { useProjects } from "../stores/projects";
import { editVariables } from "./traceEdits";

/** Resolves with whether the fields were saved. */
export type VariablePatch = (variableId: string, fields: Partial<Variable>) => Promise<boolean>;

/** Writes fields over one graph variable of the trace and saves the project. */
export function useVariablePatch(trace: Pick<Trace, "id">): VariablePatch {
  const updateCurrent = useProjects((state) => state.updateCurrent);
  const traceId = trace.id;
  return useCallback(
    (variableId, fields) =>
      updateCurrent(
        editVariables(traceId, (variables) =>
          variables.map((variable) => (variable.id === variableId ? { ...variable, ...fields } : variable)),
        ),
      ),
    [updateCurrent, traceId],
  );
}
