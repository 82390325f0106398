import type { FormEvent, KeyboardEvent } from "react";

export interface ProjectDraftText {
  name: string;
  description: string;
}

/** The tree's create form; its texts belong to the tree so that they outlive the form. */
export function CreateProjectForm({
  draft,
  onDraft,
  onSubmit,
  onClose,
}: {
  draft: ProjectDraftText;
  onDraft: (draft: ProjectDraftText) => void;
  onSubmit: () => void;
  onClose: () => void;
}) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit();
  };
  const closeOnEscape = (event: KeyboardEvent) => {
    if (event.key === "Escape") onClose();
  };
  return (
    <form className="flex flex-col gap-1.5 px-3 pb-2" onSubmit={submit}>
      <input
        className="input"
        placeholder="Project name"
        autoFocus
        value={draft.name}
        onChange={(event) => onDraft({ ...draft, name: event.target.value })}
        onKeyDown={closeOnEscape}
      />
      <input
        className="input"
        placeholder="Description (optional)"
        value={draft.description}
        onChange={(event) => onDraft({ ...draft, description: event.target.value })}
        onKeyDown={closeOnEscape}
      />
      <div className="flex justify-end gap-1.5">
        <button type="button" className="btn-ghost" onClick={onClose}>
          Cancel
        </button>
        <button type="submit" className="btn-start" disabled={draft.name.trim() === ""}>
          Create
        </button>
      </div>
    </form>
  );
}
