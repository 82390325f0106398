// The result of the release check; one check runs at a time.
import { create } from "zustand";
import { commandApi, errorText } from "../api/commands";
import type { UpdateStatus } from "../api/types";

export interface UpdateStatusState {
  status: UpdateStatus | null;
  checking: boolean;
  check: () => Promise<void>;
}

const unknownStatus: UpdateStatus = {
  currentVersion: "unknown",
  latestVersion: null,
  updateAvailable: false,
  releaseName: null,
  notes: null,
  releaseUrl: null,
  downloadUrl: null,
  error: null,
};

let running: Promise<void> | null = null;

export const useUpdateStatus = create<UpdateStatusState>()((set, get) => {
  async function runCheck(): Promise<void> {
    set({ checking: true });
    try {
      set({ status: await commandApi.checkForUpdates() });
    } catch (reason) {
      console.warn("update check failed", reason);
      set({ status: { ...(get().status ?? unknownStatus), error: errorText(reason) } });
    } finally {
      running = null;
      set({ checking: false });
    }
  }

  return {
    status: null,
    checking: false,
    check: () => {
      running ??= runCheck();
      return running;
    },
  };
});
