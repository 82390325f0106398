import { useEffect, useRef, useState } from "react";
import { useProjects } from "../stores/projects";
import { useSettings } from "../stores/settings";
import { ProjectsSection } from "./ProjectsSection";
import { TracesSection } from "./TracesSection";

/** The sidebar's projects and, under them, the traces of the open project. */
export function ProjectTree() {
  const current = useProjects((state) => state.current);
  const settingsLoaded = useSettings((state) => state.loaded);
  const autoFold = useSettings((state) => state.autoFoldProjects);
  const [projectsOpen, setProjectsOpen] = useState(true);
  const autoFolded = useRef(false);
  const projectOpen = current !== null;

  // Once per showing of the tree: fold the list as soon as a project is open with auto-fold on.
  useEffect(() => {
    if (autoFolded.current || !settingsLoaded || !autoFold || !projectOpen) return;
    autoFolded.current = true;
    setProjectsOpen(false);
  }, [settingsLoaded, autoFold, projectOpen]);

  // Neither the tree nor its projects section gets shorter than what it holds: when the sections need
  // more than the sidebar's height, the sidebar scrolls rather than the traces drawing over the create form.
  return (
    <nav className="flex flex-1 flex-col">
      <ProjectsSection open={projectsOpen} onOpenChange={setProjectsOpen} />
      {current && <TracesSection project={current} />}
    </nav>
  );
}
