import { useState } from "react";
import type { Project } from "../api/types";
import { PlusIcon } from "../controls/icons";
import { dialog } from "../shell";
import { useProjects } from "../stores/projects";
import { useLiveFlags } from "./liveFlags";
import { SectionHeader } from "./SectionHeader";
import { TraceRow } from "./TraceRow";
import { deleteTraceQuestion } from "./treeTexts";

/** The traces of the open project, each with its live dot. */
export function TracesSection({ project }: { project: Project }) {
  const selectedTraceId = useProjects((state) => state.selectedTraceId);
  const live = useLiveFlags();
  const [open, setOpen] = useState(true);
  const highlighted = selectedTraceId ?? project.traces[0]?.id ?? null;
  const actions = useProjects.getState();

  const deleteTrace = async (traceId: string, name: string) => {
    // The only trace stays: a project always has one to show.
    if (useProjects.getState().current?.traces.length === 1) return;
    if (await dialog.ask(deleteTraceQuestion(name)).catch(() => false)) {
      useProjects.getState().deleteTrace(traceId);
    }
  };

  return (
    <section className="flex max-h-52 shrink-0 flex-col border-t border-edge">
      <SectionHeader label="Traces" open={open} onToggle={() => setOpen(!open)}>
        <button type="button" className="btn-ghost !px-2 !py-0.5" onClick={() => void actions.addTrace()}>
          <PlusIcon size={12} strokeWidth={2.5} /> Add
        </button>
      </SectionHeader>
      {open && (
        <ul className="min-h-0 flex-1 space-y-0.5 overflow-y-auto px-1.5 pb-2">
          {project.traces.map((trace) => (
            <TraceRow
              key={trace.id}
              trace={trace}
              live={live[trace.id] ?? false}
              selected={trace.id === highlighted}
              onSelect={() => actions.selectTrace(trace.id)}
              onRename={(name) => void actions.renameTrace(trace.id, name)}
              onClone={() => void actions.cloneTrace(trace.id)}
              onDelete={() => void deleteTrace(trace.id, trace.name)}
            />
          ))}
        </ul>
      )}
    </section>
  );
}
