import { useEffect } from "react";
import { startAppFlows } from "./app/flows";
import { LiveChart } from "./chart/LiveChart";
import { ResizeGrip } from "./frame/ResizeGrip";
import { TitleBar } from "./frame/TitleBar";
import { VariablesPanel } from "./sidebar/VariablesPanel";
import { useCurrentTrace, useProjects } from "./stores/projects";
import { useSettings } from "./stores/settings";
import { useUpdateStatus } from "./stores/updateStatus";
import { Toolbar } from "./toolbar/Toolbar";

/** The page root: the title bar, then the current trace's variables beside the toolbar over the live chart. */
export function App() {
  const projectOpen = useProjects((state) => state.current !== null);
  const trace = useCurrentTrace();
  const sidebarVisible = useSettings((state) => state.sidebarVisible);
  const updateAvailable = useUpdateStatus((state) => state.status?.updateAvailable ?? false);
  useEffect(() => startAppFlows(), []);
  return (
    <div className="flex h-full flex-col gap-1.5 p-1.5 text-ink">
      <TitleBar
        // The settings dialog and the sidebar join the window with its root layout.
        onSettings={() => {}}
        updateAvailable={updateAvailable}
        sidebarVisible={sidebarVisible}
        onToggleSidebar={() => void useSettings.getState().setSidebarVisible(!sidebarVisible)}
      />
      <div className="flex min-h-0 flex-1 gap-1.5">
        {trace && (
          <aside className="flex w-72 shrink-0 flex-col justify-end overflow-hidden rounded-lg border border-edge bg-surface">
            <VariablesPanel trace={trace} />
          </aside>
        )}
        <div className="flex min-h-0 min-w-0 flex-1 flex-col overflow-hidden rounded-lg border border-edge bg-surface">
          <Toolbar />
          <main className="relative min-h-0 flex-1">{projectOpen && <LiveChart />}</main>
        </div>
      </div>
      <ResizeGrip />
    </div>
  );
}
