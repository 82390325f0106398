// The user's preferences; every change is shown at once and saved right after.
import { create } from "zustand";
import { commandApi } from "../api/commands";
import type { AppSettings } from "../api/types";

export const accentNames = ["sky", "emerald", "violet", "rose", "amber", "custom"] as const;
export type AccentName = (typeof accentNames)[number];

const defaultCustomAccent = "#3b82f6";

export function isAccentColor(text: string): boolean {
  return /^#[0-9a-fA-F]{6}$/.test(text);
}

function isAccentName(text: unknown): text is AccentName {
  return (accentNames as readonly unknown[]).includes(text);
}

interface SettingsActions {
  load: () => Promise<void>;
  setAutoFoldProjects: (value: boolean) => Promise<void>;
  setRetainOpcUaLocation: (value: boolean) => Promise<void>;
  setAccent: (name: AccentName) => Promise<void>;
  setCustomAccent: (color: string) => Promise<void>;
  setSidebarVisible: (value: boolean) => Promise<void>;
  setLastConfigTraceId: (traceId: string | null) => Promise<void>;
  setLastSelection: (projectId: string | null, traceId: string | null) => Promise<void>;
}

export interface SettingsState extends AppSettings, SettingsActions {
  accent: AccentName;
  loaded: boolean;
}

export function currentSettings(state: AppSettings): AppSettings {
  return {
    autoFoldProjects: state.autoFoldProjects,
    retainOpcUaLocation: state.retainOpcUaLocation,
    accent: state.accent,
    customAccent: state.customAccent,
    sidebarVisible: state.sidebarVisible,
    lastProjectId: state.lastProjectId,
    lastTraceId: state.lastTraceId,
    lastConfigTraceId: state.lastConfigTraceId,
  };
}

// A save must not write the start values over the saved ones, so saves wait for a running load.
let pendingLoad: Promise<void> = Promise.resolve();

export const useSettings = create<SettingsState>()((set, get) => {
  /** Sets `change` at once, saves the whole record, and takes back only its own fields on failure. */
  async function change(update: Partial<AppSettings>): Promise<void> {
    const state = get();
    const keys = Object.keys(update) as (keyof AppSettings)[];
    if (keys.every((key) => Object.is(state[key], update[key]))) return;
    const previous = Object.fromEntries(keys.map((key) => [key, state[key]])) as Partial<AppSettings>;
    set(update as Partial<SettingsState>);
    await pendingLoad;
    try {
      await commandApi.saveSettings(currentSettings(get()));
    } catch (error) {
      console.warn("failed to save settings", error);
      // A later change of the same field is newer than this roll-back.
      const now = get();
      if (keys.every((key) => Object.is(now[key], update[key]))) set(previous as Partial<SettingsState>);
    }
  }

  async function loadOnce(): Promise<void> {
    try {
      const answer = await commandApi.getSettings();
      const state = get();
      set({
        autoFoldProjects: answer.autoFoldProjects,
        retainOpcUaLocation: answer.retainOpcUaLocation,
        sidebarVisible: answer.sidebarVisible,
        accent: isAccentName(answer.accent) ? answer.accent : "sky",
        customAccent: isAccentColor(answer.customAccent) ? answer.customAccent : defaultCustomAccent,
        lastProjectId: state.lastProjectId ?? answer.lastProjectId,
        lastTraceId: state.lastTraceId ?? answer.lastTraceId,
        lastConfigTraceId: state.lastConfigTraceId ?? answer.lastConfigTraceId,
        loaded: true,
      });
    } catch (error) {
      console.warn("failed to load settings", error);
      set({ loaded: true });
    }
  }

  return {
    autoFoldProjects: true,
    retainOpcUaLocation: true,
    accent: "sky",
    customAccent: defaultCustomAccent,
    sidebarVisible: true,
    lastProjectId: null,
    lastTraceId: null,
    lastConfigTraceId: null,
    loaded: false,
    load: () => {
      pendingLoad = loadOnce();
      return pendingLoad;
    },
    setAutoFoldProjects: (value) => change({ autoFoldProjects: value }),
    setRetainOpcUaLocation: (value) => change({ retainOpcUaLocation: value }),
    setAccent: (name) => change({ accent: name }),
    setCustomAccent: (color) => (isAccentColor(color) ? change({ customAccent: color }) : Promise.resolve()),
    setSidebarVisible: (value) => change({ sidebarVisible: value }),
    setLastConfigTraceId: (traceId) => change({ lastConfigTraceId: traceId }),
    setLastSelection: (projectId, traceId) => change({ lastProjectId: projectId, lastTraceId: traceId }),
  };
});
