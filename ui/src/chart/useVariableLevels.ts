// The threshold level of each variable's latest point, compared level by level:
// a batch that leaves every level as it was redraws nothing that shows them.
import { useShallow } from "zustand/react/shallow";
import type { Variable } from "../api/types";
import type { PointSeries } from "../stores/recording";
import { useSessions } from "../stores/sessions";
import { variableLevel, type Level } from "./levels";

const noBuffers: Record<string, PointSeries> = {};

export function useVariableLevels(traceId: string, variables: readonly Variable[]): (Level | null)[] {
  return useSessions(
    useShallow((state) => {
      const buffers = state.sessions[traceId]?.buffers ?? noBuffers;
      return variables.map((variable) => variableLevel(buffers, variable));
    }),
  );
}
