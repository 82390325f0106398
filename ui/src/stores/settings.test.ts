import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppSettings } from "../api/types";

import { callsOf, handle, resetShell } from "../testing/fakeShell";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { useSettings } from "./settings";

const saved: AppSettings = {
  autoFoldProjects: false,
  retainOpcUaLocation: false,
  accent: "rose",
  customAccent: "#ABCDEF",
  sidebarVisible: false,
  lastProjectId: "p-disk",
  lastTraceId: "t-disk",
  lastConfigTraceId: "c-disk",
};
const initial = useSettings.getState();

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  useSettings.setState(initial, true);
  resetShell();
  handle("save_settings", ({ settings }) => settings);
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => warn.mockRestore());

describe("load", () => {
  it("takes the saved values", async () => {
    handle("get_settings", () => saved);
    await useSettings.getState().load();
    expect(useSettings.getState()).toMatchObject({ ...saved, loaded: true });
  });

  it.each([
    ["an unknown accent falls back to sky", { accent: "teal" }, { accent: "sky" }],
    ["custom is a known accent", { accent: "custom" }, { accent: "custom" }],
    ["five digits fall back to the default colour", { customAccent: "#abcde" }, { customAccent: "#3b82f6" }],
    ["six digits without # fall back", { customAccent: "abcdef" }, { customAccent: "#3b82f6" }],
    ["upper case is kept", { customAccent: "#A1B2C3" }, { customAccent: "#A1B2C3" }],
  ])("%s", async (_name, answer, expected) => {
    handle("get_settings", () => ({ ...saved, ...answer }));
    await useSettings.getState().load();
    expect(useSettings.getState()).toMatchObject(expected);
  });

  it("keeps a selection made before the answer arrived", async () => {
    let answer!: (settings: AppSettings) => void;
    handle("get_settings", () => new Promise((resolve) => (answer = resolve)));
    const loading = useSettings.getState().load();
    useSettings.setState({ lastProjectId: "p-new" });
    answer(saved);
    await loading;
    expect(useSettings.getState()).toMatchObject({ lastProjectId: "p-new", lastTraceId: "t-disk" });
  });

  it("keeps the defaults and still counts as loaded on failure", async () => {
    handle("get_settings", () => Promise.reject("broken"));
    await useSettings.getState().load();
    expect(useSettings.getState()).toMatchObject({ accent: "sky", sidebarVisible: true, loaded: true });
    expect(warn).toHaveBeenCalledWith("failed to load settings", "broken");
  });
});

describe("setters", () => {
  const state = () => useSettings.getState();

  it.each([
    ["setAutoFoldProjects", () => state().setAutoFoldProjects(false), { autoFoldProjects: false }],
    ["setRetainOpcUaLocation", () => state().setRetainOpcUaLocation(false), { retainOpcUaLocation: false }],
    ["setAccent", () => state().setAccent("violet"), { accent: "violet" }],
    ["setCustomAccent", () => state().setCustomAccent("#00FF00"), { customAccent: "#00FF00" }],
    ["setSidebarVisible", () => state().setSidebarVisible(false), { sidebarVisible: false }],
    ["setLastConfigTraceId", () => state().setLastConfigTraceId("c"), { lastConfigTraceId: "c" }],
    ["setLastSelection", () => state().setLastSelection("p", "t"), { lastProjectId: "p", lastTraceId: "t" }],
  ])("%s shows the value at once and saves the whole record", async (_name, act, change) => {
    const done = act();
    expect(state()).toMatchObject(change);
    await done;
    expect(callsOf("save_settings")).toEqual([
      {
        settings: {
          autoFoldProjects: true,
          retainOpcUaLocation: true,
          accent: "sky",
          customAccent: "#3b82f6",
          sidebarVisible: true,
          lastProjectId: null,
          lastTraceId: null,
          lastConfigTraceId: null,
          ...change,
        },
      },
    ]);
  });

  it.each([
    ["setCustomAccent with four digits", () => state().setCustomAccent("#abcd")],
    ["setCustomAccent without #", () => state().setCustomAccent("3b82f7")],
    ["setAccent with the accent already set", () => state().setAccent("sky")],
    ["setLastSelection with the ids already remembered", () => state().setLastSelection(null, null)],
    ["setSidebarVisible unchanged", () => state().setSidebarVisible(true)],
  ])("%s changes and sends nothing", async (_name, act) => {
    const before = state();
    await act();
    expect(state()).toBe(before);
    expect(callsOf("save_settings")).toEqual([]);
  });

  it("a failed save shows the sidebar again", async () => {
    handle("save_settings", () => Promise.reject({ Io: "disk full" }));
    await state().setSidebarVisible(false);
    expect(state().sidebarVisible).toBe(true);
    expect(warn).toHaveBeenCalledWith("failed to save settings", "disk full");
  });

  it("a failed save rolls back only its own field", async () => {
    let fail!: (reason: unknown) => void;
    handle("save_settings", () => {
      handle("save_settings", ({ settings }) => settings);
      return new Promise((_resolve, reject) => (fail = reject));
    });
    const first = state().setAccent("amber");
    await Promise.resolve();
    await state().setSidebarVisible(false);
    fail("io");
    await first;
    expect(state()).toMatchObject({ accent: "sky", sidebarVisible: false });
  });

  it("a failed save does not undo a later change of the same field", async () => {
    let fail!: (reason: unknown) => void;
    handle("save_settings", () => {
      handle("save_settings", ({ settings }) => settings);
      return new Promise((_resolve, reject) => (fail = reject));
    });
    const first = state().setAccent("amber");
    await Promise.resolve();
    await state().setAccent("violet");
    fail("io");
    await first;
    expect(state().accent).toBe("violet");
  });

  it("a change during the load is saved after it, not over it", async () => {
    let answer!: (settings: AppSettings) => void;
    handle("get_settings", () => new Promise((resolve) => (answer = resolve)));
    const loading = state().load();
    const selecting = state().setLastSelection("p", "t");
    await Promise.resolve();
    expect(callsOf("save_settings")).toEqual([]);
    answer(saved);
    await Promise.all([loading, selecting]);
    expect(callsOf("save_settings")).toEqual([{ settings: { ...saved, lastProjectId: "p", lastTraceId: "t" } }]);
  });
});
