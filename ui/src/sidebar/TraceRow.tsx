import { useState } from "react";
import type { Trace } from "../api/types";
import { CopyIcon, PencilIcon, TrashIcon } from "../controls/icons";
import { mergeClasses } from "../lib/classNames";

const iconButton = "rounded p-0.5 text-ink-faint opacity-0 group-hover:opacity-100 focus:opacity-100 hover:text-ink";

/** One trace of the open project: its live dot and name, and rename, clone and delete. */
export function TraceRow({
  trace,
  live,
  selected,
  onSelect,
  onRename,
  onClone,
  onDelete,
}: {
  trace: Trace;
  live: boolean;
  selected: boolean;
  onSelect: () => void;
  onRename: (name: string) => void;
  onClone: () => void;
  onDelete: () => void;
}) {
  // The field's own text: the store keeps the last non-empty name while the field may be empty.
  const [renameText, setRenameText] = useState<string | null>(null);
  const stop = (action: () => void) => (event: { stopPropagation(): void }) => {
    event.stopPropagation();
    action();
  };

  return (
    <li
      className={`group flex cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 ${
        selected ? "bg-brand/15 text-ink-bright" : "text-ink-soft hover:bg-edge/60"
      }`}
      aria-current={selected}
      onClick={onSelect}
    >
      <span
        className={`h-2 w-2 shrink-0 rounded-full ${live ? "bg-emerald-400" : "bg-ink-ghost"}`}
        aria-label={live ? "Streaming" : "Stopped"}
      />
      {renameText === null ? (
        <span className="min-w-0 flex-1 truncate text-sm">{trace.name}</span>
      ) : (
        <input
          className="input min-w-0 flex-1 !py-0.5"
          aria-label={`Name of ${trace.name}`}
          value={renameText}
          autoFocus
          onFocus={(event) => event.target.select()}
          onClick={(event) => event.stopPropagation()}
          onChange={(event) => {
            setRenameText(event.target.value);
            onRename(event.target.value);
          }}
          onKeyDown={(event) => {
            if (event.key === "Enter" || event.key === "Escape") setRenameText(null);
          }}
          onBlur={() => setRenameText(null)}
        />
      )}
      <button
        type="button"
        className={iconButton}
        title="Rename"
        aria-label={`Rename ${trace.name}`}
        onClick={stop(() => setRenameText(trace.name))}
      >
        <PencilIcon />
      </button>
      <button
        type="button"
        className={iconButton}
        title="Clone"
        aria-label={`Clone ${trace.name}`}
        onClick={stop(onClone)}
      >
        <CopyIcon size={12} />
      </button>
      <button
        type="button"
        className={mergeClasses(iconButton, "hover:text-rose-400")}
        title="Delete"
        aria-label={`Delete ${trace.name}`}
        onClick={stop(onDelete)}
      >
        <TrashIcon size={12} />
      </button>
    </li>
  );
}
