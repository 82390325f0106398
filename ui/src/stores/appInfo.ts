// Name, version, identifier and build of the running program, loaded once.
import { create } from "zustand";
import { commandApi } from "../api/commands";
import type { AppInfo } from "../api/types";

export interface AppInfoState {
  info: AppInfo | null;
  loaded: boolean;
  load: () => Promise<void>;
}

export const useAppInfo = create<AppInfoState>()((set, get) => ({
  info: null,
  loaded: false,
  load: async () => {
    if (get().loaded) return;
    set({ loaded: true });
    try {
      set({ info: await commandApi.getAppInfo() });
    } catch (error) {
      console.warn("failed to load app info", error);
    }
  },
}));
