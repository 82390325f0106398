import { useState, type FormEvent } from "react";
import { useProjects } from "../stores/projects";

/** What the main area shows while no project is open: a one-field form that creates one. */
export function EmptyState() {
  const [name, setName] = useState("");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (trimmed === "") return;
    setName("");
    void useProjects.getState().create(trimmed);
  };
  return (
    <div className="flex flex-1 flex-col items-center justify-center gap-2 p-6 text-center">
      <h2 className="text-base font-semibold text-ink-bright">No project selected</h2>
      <p className="text-sm text-ink-dim">Create a project to start streaming simulated data.</p>
      <form className="mt-2 flex gap-2" onSubmit={submit}>
        <input
          className="input w-60"
          placeholder="Project name"
          autoFocus
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
        <button type="submit" className="btn-start" disabled={name.trim() === ""}>
          Create
        </button>
      </form>
    </div>
  );
}
