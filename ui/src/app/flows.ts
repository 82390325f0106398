// What the page runs for its whole life beside drawing: the loads, the theme,
// the initial selection, restoring recordings, autosave and the close request.
import { commandApi } from "../api/commands";
import { recordingApi } from "../api/recordings";
import type { Trace } from "../api/types";
import { variableKey } from "../lib/variableKey";
import { appWindow } from "../shell";
import { useAppInfo } from "../stores/appInfo";
import { useMeasures } from "../stores/measures";
import { currentTraceOf, useProjects } from "../stores/projects";
import { useSessions, type SessionVariable } from "../stores/sessions";
import { useSettings } from "../stores/settings";
import { useUpdateStatus } from "../stores/updateStatus";
import { markHeldByCore, saveAllSnapshots, saveSnapshot } from "../stream/snapshots";
import { sourceRateMs, sourceWindowSecs } from "../stream/sourceTiming";
import { applyTheme } from "../theme/applyTheme";

export const autosaveIntervalMs = 5000;
export const closeSaveLimitMs = 2000;

type Teardown = () => void;

/** Calls `effect` now and whenever `inputs` gives a different list (compared entry by entry). */
function whenChanged<T extends readonly unknown[]>(
  subscribe: (listener: () => void) => Teardown,
  inputs: () => T,
  effect: (values: T) => void,
): Teardown {
  let last = inputs();
  effect(last);
  return subscribe(() => {
    const next = inputs();
    if (next.every((value, i) => Object.is(value, last[i]))) return;
    last = next;
    effect(next);
  });
}

const subscribeProjectsAndSettings = (listener: () => void): Teardown => {
  const a = useProjects.subscribe(listener);
  const b = useSettings.subscribe(listener);
  return () => {
    a();
    b();
  };
};

function followTheme(): Teardown {
  return whenChanged(
    useSettings.subscribe,
    () => [useSettings.getState().accent, useSettings.getState().customAccent] as const,
    ([accent, customAccent]) => applyTheme(accent, customAccent),
  );
}

function selectInitially(): Teardown {
  return whenChanged(
    subscribeProjectsAndSettings,
    () => {
      const { initialized, current, projects } = useProjects.getState();
      const { lastProjectId, lastTraceId } = useSettings.getState();
      return [initialized, current, projects[0]?.id ?? null, lastProjectId, lastTraceId] as const;
    },
    ([initialized, current, firstId, lastProjectId, lastTraceId]) => {
      if (!initialized || current) return;
      const { projects, select } = useProjects.getState();
      if (lastProjectId && projects.some((entry) => entry.id === lastProjectId)) {
        void select(lastProjectId, lastTraceId);
      } else if (firstId) {
        void select(firstId);
      }
    },
  );
}

function sessionVariablesOf(trace: Trace): SessionVariable[] {
  return trace.variables.map((variable) => ({
    id: variableKey(variable),
    name: variable.name,
    measureId: variable.measureId ?? null,
    color: variable.color,
  }));
}

const currentTrace = () => currentTraceOf(useProjects.getState().current, useProjects.getState().selectedTraceId);

async function restoreRecording(trace: Trace): Promise<void> {
  let loaded;
  try {
    loaded = await recordingApi.load(trace.id);
  } catch {
    return; // the trace shows whatever its session holds
  }
  if (currentTrace() !== trace || !loaded) return;
  const session = useSessions.getState().sessions[trace.id];
  const recorded = session && Object.values(session.retained).some((points) => points.length > 0);
  // What is in memory is newer than the file.
  if (session?.live || recorded) return;
  useSessions
    .getState()
    .restoreSession(
      trace.id,
      sessionVariablesOf(trace),
      sourceRateMs(trace.source),
      sourceWindowSecs(trace.source) * 1000,
      loaded.data,
    );
  // The core holds what was just loaded: a later save sends only what is added.
  markHeldByCore(trace.id, loaded.ids);
}

function restoreOnSelection(): Teardown {
  return whenChanged(
    useProjects.subscribe,
    () => [currentTrace()] as const,
    ([trace]) => {
      if (trace) void restoreRecording(trace);
    },
  );
}

function autosave(): Teardown {
  const timer = setInterval(() => {
    for (const [traceId, session] of Object.entries(useSessions.getState().sessions)) {
      if (session.live) void saveSnapshot(traceId);
    }
  }, autosaveIntervalMs);
  return () => clearInterval(timer);
}

async function saveAndExit(): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, closeSaveLimitMs)));
  await Promise.race([saveAllSnapshots().catch(() => {}), limit]);
  clearTimeout(timer);
  await commandApi.exitApp().catch(() => {});
}

function saveOnClose(): Teardown {
  let unlisten: Teardown | null = null;
  let tornDown = false;
  void appWindow
    .onCloseRequested((event) => {
      event.preventDefault();
      return saveAndExit();
    })
    .then((remove) => {
      if (tornDown) remove();
      else unlisten = remove;
    });
  return () => {
    tornDown = true;
    unlisten?.();
  };
}

/** Starts every flow in its order; the returned function ends the long-lived ones. */
export function startAppFlows(): Teardown {
  void useProjects.getState().refresh();
  void useAppInfo.getState().load();
  void useMeasures.getState().refresh();
  void useSettings.getState().load();
  const teardowns = [followTheme()];
  void useUpdateStatus.getState().check();
  teardowns.push(selectInitially(), restoreOnSelection(), autosave(), saveOnClose());
  return () => teardowns.forEach((teardown) => teardown());
}
