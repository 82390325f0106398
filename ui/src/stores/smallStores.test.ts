import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Measure, UpdateStatus } from "../api/types";
import { callsOf, handle, resetShell } from "../testing/fakeShell";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { useAppInfo } from "./appInfo";
import { useMeasures } from "./measures";
import { useUpdateStatus } from "./updateStatus";

const measure = (id: string, name = id): Measure => ({
  id,
  name,
  builtin: false,
  units: [{ unit: "u", min: null, max: null }],
});
const fail = (reason: unknown) => () => Promise.reject(reason);

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  resetShell();
  useMeasures.setState({ measures: [], error: null, initialized: false });
  useAppInfo.setState({ info: null, loaded: false });
  useUpdateStatus.setState({ status: null, checking: false });
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => warn.mockRestore());

describe("useMeasures", () => {
  const store = () => useMeasures.getState();

  it("refresh takes the list and marks the store initialised, also after a failure", async () => {
    handle("list_measures", fail({ Json: "bad file" }));
    await store().refresh();
    expect(store()).toMatchObject({ measures: [], error: "bad file", initialized: true });
    handle("list_measures", () => [measure("a"), measure("b")]);
    await store().refresh();
    expect(store()).toMatchObject({ measures: [measure("a"), measure("b")], error: null });
  });

  it("create appends the answer and clears the error", async () => {
    useMeasures.setState({ measures: [measure("a")], error: "old" });
    handle("create_measure", () => measure("b", "B"));
    await expect(store().create({ name: "B", units: [] })).resolves.toEqual(measure("b", "B"));
    expect(callsOf("create_measure")).toEqual([{ draft: { name: "B", units: [] } }]);
    expect(store()).toMatchObject({ measures: [measure("a"), measure("b", "B")], error: null });
  });

  it("update replaces the entry in its place by the answer", async () => {
    useMeasures.setState({ measures: [measure("a"), measure("b"), measure("c")] });
    handle("update_measure", ({ measure: sent }) => ({ ...(sent as Measure), name: "Renamed" }));
    await expect(store().update(measure("b", "renamed "))).resolves.toBe(true);
    expect(store().measures.map((m) => m.name)).toEqual(["a", "Renamed", "c"]);
  });

  it("remove drops the entry", async () => {
    useMeasures.setState({ measures: [measure("a"), measure("b")] });
    handle("delete_measure", () => null);
    await expect(store().remove("a")).resolves.toBe(true);
    expect(store().measures).toEqual([measure("b")]);
  });

  it.each([
    ["create", () => store().create({ name: "x", units: [] }), "create_measure", null],
    ["update", () => store().update(measure("a")), "update_measure", false],
    ["remove", () => store().remove("temperature"), "delete_measure", false],
  ])("a failed %s keeps the list and records the error text", async (_name, act, command, result) => {
    useMeasures.setState({ measures: [measure("a")] });
    handle(command, fail({ Other: "standard measures cannot be deleted" }));
    await expect(act()).resolves.toBe(result);
    expect(store()).toMatchObject({ measures: [measure("a")], error: "standard measures cannot be deleted" });
  });
});

describe("useAppInfo", () => {
  it("loads once, even when called twice", async () => {
    const info = { name: "KorvanQX", version: "0.1.0", identifier: "com.korvan.qx", commit: "abc1234" };
    handle("get_app_info", () => info);
    await Promise.all([useAppInfo.getState().load(), useAppInfo.getState().load()]);
    await useAppInfo.getState().load();
    expect(callsOf("get_app_info")).toHaveLength(1);
    expect(useAppInfo.getState().info).toEqual(info);
  });

  it("keeps info null after a failure and does not retry", async () => {
    handle("get_app_info", fail("gone"));
    await useAppInfo.getState().load();
    await useAppInfo.getState().load();
    expect(useAppInfo.getState()).toMatchObject({ info: null, loaded: true });
    expect(callsOf("get_app_info")).toHaveLength(1);
    expect(warn).toHaveBeenCalledWith("failed to load app info", "gone");
  });
});

describe("useUpdateStatus", () => {
  const status: UpdateStatus = {
    currentVersion: "0.1.0",
    latestVersion: "v0.2.0",
    updateAvailable: true,
    releaseName: "0.2",
    notes: null,
    releaseUrl: "https://x/r",
    downloadUrl: null,
    error: null,
  };

  it("shares one running check between callers, and starts a new one after it settles", async () => {
    let answer!: (value: UpdateStatus) => void;
    handle("check_for_updates", () => new Promise((resolve) => (answer = resolve)));
    const first = useUpdateStatus.getState().check();
    const second = useUpdateStatus.getState().check();
    expect(useUpdateStatus.getState().checking).toBe(true);
    await vi.waitFor(() => expect(answer).toBeDefined());
    answer(status);
    await Promise.all([first, second]);
    expect(callsOf("check_for_updates")).toHaveLength(1);
    expect(useUpdateStatus.getState()).toMatchObject({ status, checking: false });
    handle("check_for_updates", () => status);
    await useUpdateStatus.getState().check();
    expect(callsOf("check_for_updates")).toHaveLength(2);
  });

  it.each([
    [
      "before any status",
      null,
      {
        currentVersion: "unknown",
        latestVersion: null,
        updateAvailable: false,
        releaseName: null,
        notes: null,
        releaseUrl: null,
        downloadUrl: null,
        error: "no runtime",
      },
    ],
    ["after a known status", status, { ...status, error: "no runtime" }],
  ])("a failed command %s keeps the last status with the error text", async (_name, previous, expected) => {
    useUpdateStatus.setState({ status: previous });
    handle("check_for_updates", fail({ Other: "no runtime" }));
    await useUpdateStatus.getState().check();
    expect(useUpdateStatus.getState()).toMatchObject({ status: expected, checking: false });
    expect(warn).toHaveBeenCalledWith("update check failed", "no runtime");
  });
});
