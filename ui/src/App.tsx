import { useEffect } from "react";
import { startAppFlows } from "./app/flows";
import { LiveChart } from "./chart/LiveChart";
import { useProjects } from "./stores/projects";

/** The page root: the live chart of the open project's current trace in a plain frame. */
export function App() {
  const projectOpen = useProjects((state) => state.current !== null);
  useEffect(() => startAppFlows(), []);
  return (
    <div className="flex h-full flex-col overflow-hidden rounded-lg border border-edge bg-surface text-ink">
      <main className="relative min-h-0 flex-1">{projectOpen && <LiveChart />}</main>
    </div>
  );
}
