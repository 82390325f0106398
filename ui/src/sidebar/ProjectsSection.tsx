import { useState } from "react";
import { PlusIcon } from "../controls/icons";
import { dialog } from "../shell";
import { useProjects } from "../stores/projects";
import { useSettings } from "../stores/settings";
import { CreateProjectForm, type ProjectDraftText } from "./CreateProjectForm";
import { ProjectEntry } from "./ProjectEntry";
import { SectionHeader } from "./SectionHeader";
import { deleteProjectQuestion } from "./treeTexts";

const emptyDraft: ProjectDraftText = { name: "", description: "" };

/** The project list with its create form; the tree owns the fold state so that auto-fold can close it. */
export function ProjectsSection({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const projects = useProjects((state) => state.projects);
  const currentId = useProjects((state) => state.current?.id ?? null);
  const [formOpen, setFormOpen] = useState(false);
  const [draft, setDraft] = useState(emptyDraft);

  const submit = () => {
    const name = draft.name.trim();
    if (name === "") return;
    const description = draft.description.trim();
    void useProjects.getState().create(name, description === "" ? undefined : description);
    setFormOpen(false);
    setDraft(emptyDraft);
  };

  const openProject = (projectId: string) => {
    if (useSettings.getState().autoFoldProjects) onOpenChange(false);
    void useProjects.getState().select(projectId);
  };

  const deleteProject = async (projectId: string, name: string) => {
    if (await dialog.ask(deleteProjectQuestion(name)).catch(() => false)) {
      await useProjects.getState().remove(projectId);
    }
  };

  return (
    <section className={`flex flex-col ${open ? "flex-1" : ""}`}>
      <SectionHeader label="Projects" open={open} onToggle={() => onOpenChange(!open)}>
        <button type="button" className="btn-ghost !px-2 !py-0.5" onClick={() => setFormOpen(!formOpen)}>
          <PlusIcon size={12} strokeWidth={2.5} /> New
        </button>
      </SectionHeader>
      {open && formOpen && (
        <CreateProjectForm draft={draft} onDraft={setDraft} onSubmit={submit} onClose={() => setFormOpen(false)} />
      )}
      {/* The list takes the height the other sections leave, but at least about one entry's. Its basis is
          a length, not the 0% of flex-1: measured for the sidebar, the tree then counts only that least
          height of the list, not all its entries. */}
      {open && (
        <ul className="min-h-20 grow basis-0 space-y-0.5 overflow-y-auto px-1.5 pb-2">
          {projects.length === 0 ? (
            <li className="px-2 py-1.5 text-xs text-ink-faint">No projects yet</li>
          ) : (
            projects.map((project) => (
              <ProjectEntry
                key={project.id}
                project={project}
                open={project.id === currentId}
                onOpen={() => openProject(project.id)}
                onDelete={() => void deleteProject(project.id, project.name)}
              />
            ))
          )}
        </ul>
      )}
    </section>
  );
}
