import { useEffect } from "react";
import { startAppFlows } from "./app/flows";
import { LiveChart } from "./chart/LiveChart";
import { useCurrentTrace, useProjects } from "./stores/projects";
import { VariablesPanel } from "./sidebar/VariablesPanel";

/** The page root: the current trace's variables beside its live chart, in a plain frame. */
export function App() {
  const projectOpen = useProjects((state) => state.current !== null);
  const trace = useCurrentTrace();
  useEffect(() => startAppFlows(), []);
  return (
    <div className="flex h-full overflow-hidden rounded-lg border border-edge bg-surface text-ink">
      {trace && (
        <aside className="flex w-72 shrink-0 flex-col justify-end border-r border-edge">
          <VariablesPanel trace={trace} />
        </aside>
      )}
      <main className="relative min-h-0 min-w-0 flex-1">{projectOpen && <LiveChart />}</main>
    </div>
  );
}
