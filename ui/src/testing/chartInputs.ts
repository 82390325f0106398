// What the live chart draws from, for tests of its parts.
import type { Trace, Variable } from "../api/types";
import type { ChartInputs } from "../chart/chartOption";

/** The trace "t" with these variables. */
const chartTrace = (variables: Variable[], gridLines?: number): Trace => ({
  id: "t",
  name: "t",
  source: {} as Trace["source"],
  variables,
  gridLines,
});

/** A chart of the trace "t": no data, not live, following, no cursors, no find, no measures. */
export function chartInputs(variables: Variable[], extra: Partial<ChartInputs> = {}, gridLines?: number): ChartInputs {
  return {
    trace: chartTrace(variables, gridLines),
    buffers: {},
    live: false,
    follow: true,
    refA: null,
    refB: null,
    lastTs: null,
    find: null,
    windowMs: 60_000,
    measures: [],
    ...extra,
  };
}
