// The saved projects, the open one and its selected trace. Every edit of the
// open project is saved at once and the core's answer becomes current.
import { create } from "zustand";
import { commandApi, errorText } from "../api/commands";
import type { Project, ProjectSummary, Trace, Variable } from "../api/types";
import { keepUnchanged } from "../lib/keepUnchanged";
import { useSessions } from "./sessions";
import { useSettings } from "./settings";

export const variablePalette = [
  "#38bdf8",
  "#a78bfa",
  "#34d399",
  "#fbbf24",
  "#f472b6",
  "#fb7185",
  "#4ade80",
  "#e879f9",
] as const;

export type ProjectChange = (project: Project) => Project;

export interface ProjectsState {
  projects: ProjectSummary[];
  current: Project | null;
  selectedTraceId: string | null;
  error: string | null;
  initialized: boolean;
  refresh: () => Promise<void>;
  create: (name: string, description?: string) => Promise<void>;
  select: (projectId: string, traceId?: string | null) => Promise<void>;
  remove: (projectId: string) => Promise<void>;
  /** Resolves with whether the change was saved, like the actions that end in it. */
  updateCurrent: (change: ProjectChange) => Promise<boolean>;
  selectTrace: (traceId: string) => void;
  addTrace: () => Promise<void>;
  cloneTrace: (traceId: string) => Promise<boolean>;
  renameTrace: (traceId: string, name: string) => Promise<boolean>;
  deleteTrace: (traceId: string) => void;
  addVariable: (traceId: string) => Promise<boolean>;
  cloneVariable: (traceId: string, variableId: string) => Promise<boolean>;
  dismissError: () => void;
}

export function projectSummary(project: Project): ProjectSummary {
  return {
    id: project.id,
    name: project.name,
    description: project.description ?? null,
    traceCount: project.traces.length,
    updatedAt: project.updatedAt,
  };
}

export function rememberSelection(projectId: string | null, traceId: string | null): void {
  void useSettings.getState().setLastSelection(projectId, traceId);
}

/** The selected trace of the project, else its first trace, else none. */
export function currentTraceOf(project: Project | null, selectedTraceId: string | null): Trace | null {
  if (!project) return null;
  return project.traces.find((trace) => trace.id === selectedTraceId) ?? project.traces[0] ?? null;
}

export function currentTraceId(): string | null {
  const { current, selectedTraceId } = useProjects.getState();
  return currentTraceOf(current, selectedTraceId)?.id ?? null;
}

export function useCurrentTrace(): Trace | null {
  const current = useProjects((state) => state.current);
  const selectedTraceId = useProjects((state) => state.selectedTraceId);
  return currentTraceOf(current, selectedTraceId);
}

/** `project` with the trace `traceId` replaced by `change` of it. */
export function withTrace(project: Project, traceId: string, change: (trace: Trace) => Trace): Project {
  return { ...project, traces: project.traces.map((trace) => (trace.id === traceId ? change(trace) : trace)) };
}

/** `project` with `item` inserted right after the entry with id `afterId`; unchanged when there is none. */
function insertedAfter<T extends { id: string }>(list: T[], afterId: string, item: T): T[] {
  const index = list.findIndex((entry) => entry.id === afterId);
  if (index < 0) return list;
  return [...list.slice(0, index + 1), item, ...list.slice(index + 1)];
}

function replaceSummary(projects: ProjectSummary[], project: Project): ProjectSummary[] {
  return projects.map((entry) => (entry.id === project.id ? projectSummary(project) : entry));
}

export const useProjects = create<ProjectsState>()((set, get) => {
  const fail = (reason: unknown) => set({ error: errorText(reason) });

  // Edits are saved one after another, each applied to the answer of the
  // previous save, so two quick edits never undo each other.
  let saveQueue: Promise<unknown> = Promise.resolve();
  let lastSaved: Project | null = null;

  /** A queued edit of a project deleted meanwhile must not write it back. */
  function isDeleted(projectId: string): boolean {
    const { current, projects } = get();
    return current?.id !== projectId && !projects.some((entry) => entry.id === projectId);
  }

  /** The newest known state of the project that `target` is a version of. */
  function latestVersionOf(target: Project): Project {
    const { current } = get();
    if (current?.id === target.id) return current;
    if (lastSaved?.id === target.id) return lastSaved;
    return target;
  }

  /** Takes a save's answer; a late answer for a project that is no longer open only updates its list entry. */
  function takeAnswer(answer: Project, selection: string | null = null): boolean {
    const open = get().current?.id === answer.id;
    const saved = open ? keepUnchanged(get().current, answer) : answer;
    lastSaved = saved;
    set((state) => ({
      current: open ? saved : state.current,
      selectedTraceId: open && selection !== null ? selection : state.selectedTraceId,
      projects: replaceSummary(state.projects, saved),
      error: null,
    }));
    return open;
  }

  async function save(target: Project, change: ProjectChange): Promise<boolean> {
    if (isDeleted(target.id)) return false;
    try {
      takeAnswer(await commandApi.saveProject(change(latestVersionOf(target))));
      return true;
    } catch (reason) {
      fail(reason);
      return false;
    }
  }

  async function addTraceTo(projectId: string): Promise<void> {
    try {
      const project = await commandApi.addTrace(projectId);
      const newId = project.traces.at(-1)?.id ?? null;
      if (takeAnswer(project, newId) && newId !== null) rememberSelection(project.id, newId);
    } catch (reason) {
      fail(reason);
    }
  }

  const updateCurrent = (change: ProjectChange): Promise<boolean> => {
    const target = get().current;
    if (!target) return Promise.resolve(false);
    const saved = saveQueue.then(() => save(target, change));
    saveQueue = saved;
    return saved;
  };

  return {
    projects: [],
    current: null,
    selectedTraceId: null,
    error: null,
    initialized: false,

    refresh: async () => {
      try {
        set({ projects: await commandApi.listProjects(), error: null });
      } catch (reason) {
        fail(reason);
      }
      set({ initialized: true });
    },

    create: async (name, description) => {
      try {
        const project = await commandApi.createProject(name, description);
        const first = project.traces[0]?.id ?? null;
        set((state) => ({
          projects: [projectSummary(project), ...state.projects],
          current: project,
          selectedTraceId: first,
          error: null,
        }));
        rememberSelection(project.id, first);
      } catch (reason) {
        fail(reason);
      }
    },

    select: async (projectId, traceId) => {
      try {
        const project = await commandApi.loadProject(projectId);
        const wanted = traceId ? project.traces.find((trace) => trace.id === traceId) : undefined;
        const selection = (wanted ?? project.traces[0])?.id ?? null;
        set({ current: project, selectedTraceId: selection, error: null });
        rememberSelection(projectId, selection);
      } catch (reason) {
        fail(reason);
      }
    },

    remove: async (projectId) => {
      try {
        await commandApi.deleteProject(projectId);
      } catch (reason) {
        fail(reason);
        return;
      }
      const { current } = get();
      const wasCurrent = current?.id === projectId;
      if (wasCurrent) current.traces.forEach((trace) => useSessions.getState().dropSession(trace.id));
      set((state) => ({
        projects: state.projects.filter((entry) => entry.id !== projectId),
        ...(wasCurrent ? { current: null, selectedTraceId: null } : {}),
        error: null,
      }));
      if (useSettings.getState().lastProjectId === projectId) rememberSelection(null, null);
    },

    updateCurrent,

    selectTrace: (traceId) => {
      set({ selectedTraceId: traceId });
      rememberSelection(get().current?.id ?? null, traceId);
    },

    addTrace: () => {
      const { current } = get();
      if (!current) return Promise.resolve();
      // Queued with the saves: a save answered after it would drop the new trace.
      const added = saveQueue.then(() => addTraceTo(current.id));
      saveQueue = added;
      return added;
    },

    cloneTrace: (traceId) => {
      const { current } = get();
      const original = current?.traces.find((trace) => trace.id === traceId);
      if (!current || !original) return Promise.resolve(false);
      const copy: Trace = {
        ...structuredClone(original),
        id: crypto.randomUUID(),
        name: `${original.name} (copy)`,
      };
      set({ selectedTraceId: copy.id });
      rememberSelection(current.id, copy.id);
      return updateCurrent((project) => ({ ...project, traces: insertedAfter(project.traces, traceId, copy) }));
    },

    renameTrace: (traceId, name) => {
      const trimmed = name.trim();
      if (trimmed === "") return Promise.resolve(false);
      return updateCurrent((project) => withTrace(project, traceId, (trace) => ({ ...trace, name: trimmed })));
    },

    deleteTrace: (traceId) => {
      commandApi.stopStream(traceId).catch(() => {});
      commandApi.deleteTraceData(traceId).catch(() => {});
      useSessions.getState().dropSession(traceId);
      const { current, selectedTraceId } = get();
      void updateCurrent((project) => ({ ...project, traces: project.traces.filter((trace) => trace.id !== traceId) }));
      if (selectedTraceId !== traceId) return;
      const next = current?.traces.find((trace) => trace.id !== traceId)?.id ?? null;
      set({ selectedTraceId: next });
      rememberSelection(current?.id ?? null, next);
    },

    addVariable: (traceId) => {
      const trace = get().current?.traces.find((candidate) => candidate.id === traceId);
      if (!trace) return Promise.resolve(false);
      const count = trace.variables.length;
      const variable: Variable = {
        id: crypto.randomUUID(),
        name: `Variable ${count + 1}`,
        alias: null,
        area: "overview",
        unit: null,
        measureId: null,
        color: variablePalette[count % variablePalette.length],
        visible: true,
      };
      return updateCurrent((project) =>
        withTrace(project, traceId, (target) => ({ ...target, variables: [...target.variables, variable] })),
      );
    },

    cloneVariable: (traceId, variableId) => {
      const trace = get().current?.traces.find((candidate) => candidate.id === traceId);
      const original = trace?.variables.find((variable) => variable.id === variableId);
      if (!original) return Promise.resolve(false);
      const copy: Variable = { ...original, id: crypto.randomUUID(), name: `${original.name} (copy)` };
      return updateCurrent((project) =>
        withTrace(project, traceId, (target) => ({
          ...target,
          variables: insertedAfter(target.variables, variableId, copy),
        })),
      );
    },

    dismissError: () => set((state) => (state.error === null ? state : { error: null })),
  };
});
