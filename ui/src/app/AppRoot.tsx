import { useEffect, useState } from "react";
import { LiveChart } from "../chart/LiveChart";
import { ResizeGrip } from "../frame/ResizeGrip";
import { TitleBar } from "../frame/TitleBar";
import { SettingsDialog } from "../settings/SettingsDialog";
import { ProjectTree } from "../sidebar/ProjectTree";
import { VariablesPanel } from "../sidebar/VariablesPanel";
import { useCurrentTrace, useProjects } from "../stores/projects";
import { useSettings } from "../stores/settings";
import { useUpdateStatus } from "../stores/updateStatus";
import { Toolbar } from "../toolbar/Toolbar";
import { EmptyState } from "./EmptyState";
import { startAppFlows } from "./flows";

/** The page root: runs the page's flows and lays out the whole window. */
export function AppRoot() {
  const [settingsOpen, setSettingsOpen] = useState(false);
  const projectOpen = useProjects((state) => state.current !== null);
  const trace = useCurrentTrace();
  const sidebarVisible = useSettings((state) => state.sidebarVisible);
  const updateAvailable = useUpdateStatus((state) => state.status?.updateAvailable ?? false);

  useEffect(() => startAppFlows(), []);

  return (
    <div className="flex h-screen flex-col gap-1.5 overflow-hidden rounded-lg bg-surface p-1.5 text-ink">
      <TitleBar
        onSettings={() => setSettingsOpen(true)}
        updateAvailable={updateAvailable}
        sidebarVisible={sidebarVisible}
        onToggleSidebar={() => void useSettings.getState().setSidebarVisible(!sidebarVisible)}
      />
      <div className="flex min-h-0 flex-1 gap-1.5">
        {/* When its sections need more than its height, the sidebar scrolls: none of them gives way under another. */}
        {sidebarVisible && (
          <aside className="flex w-72 shrink-0 flex-col overflow-y-auto rounded-md border border-edge bg-panel/40">
            <ProjectTree />
            {trace && <VariablesPanel trace={trace} />}
          </aside>
        )}
        <main className="flex min-w-0 flex-1 flex-col overflow-hidden rounded-md border border-edge">
          <Toolbar />
          {projectOpen ? (
            <div className="relative min-h-0 flex-1">
              <LiveChart />
            </div>
          ) : (
            <EmptyState />
          )}
        </main>
      </div>
      <SettingsDialog
        open={settingsOpen}
        onClose={() => setSettingsOpen(false)}
        initialSection={updateAvailable ? "updates" : "general"}
      />
      <ResizeGrip />
    </div>
  );
}
