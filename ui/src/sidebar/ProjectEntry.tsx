import type { ProjectSummary } from "../api/types";
import { TrashIcon } from "../controls/icons";
import { traceCountText } from "./treeTexts";

/** One project of the list: a click opens it, the bin asks before deleting it. */
export function ProjectEntry({
  project,
  open,
  onOpen,
  onDelete,
}: {
  project: ProjectSummary;
  open: boolean;
  onOpen: () => void;
  onDelete: () => void;
}) {
  return (
    <li>
      <div
        role="button"
        tabIndex={0}
        aria-current={open}
        className={`group flex cursor-pointer flex-col rounded-md px-2 py-1.5 ${
          open ? "bg-brand/15 text-ink-bright" : "text-ink-soft hover:bg-edge/60"
        }`}
        onClick={onOpen}
        onKeyDown={(event) => {
          // A key on the delete control bubbles here too; only the entry's own Enter opens it.
          if (event.key === "Enter" && event.target === event.currentTarget) onOpen();
        }}
      >
        <div className="flex items-center gap-2">
          <span className="min-w-0 flex-1 truncate text-sm">{project.name}</span>
          <button
            type="button"
            className="rounded p-0.5 text-ink-faint hover:text-rose-400"
            aria-label={`Delete ${project.name}`}
            title="Delete"
            onClick={(event) => {
              event.stopPropagation();
              onDelete();
            }}
          >
            <TrashIcon size={12} />
          </button>
        </div>
        {project.description ? <span className="truncate text-xs text-ink-dim">{project.description}</span> : null}
        <span className="text-[11px] text-ink-faint">{traceCountText(project.traceCount)}</span>
      </div>
    </li>
  );
}
