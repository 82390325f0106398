// When the window is driven by WebDriver, the tests reach the page's stores and
// command layer through this one handle (and the window benchmark times the
// chart through ECharts); a user's window never gets it.
import { commandApi } from "./api/commands";
import { recordingApi } from "./api/recordings";
import { echarts } from "./chart/echarts";
import { useProjects } from "./stores/projects";
import { useSessions } from "./stores/sessions";
import { useSettings } from "./stores/settings";
import { useStreamLog } from "./stores/streamLog";
import { saveSnapshot, snapshotTrace } from "./stream/snapshots";
import { streamControl } from "./stream/streamControl";

export function exposeToAutomation(): void {
  if (!navigator.webdriver) return;
  Object.assign(window, {
    __korvanqx: {
      commandApi,
      recordingApi,
      useProjects,
      useSessions,
      useSettings,
      useStreamLog,
      streamControl,
      saveSnapshot,
      snapshotTrace,
      echarts,
    },
  });
}
