// @vitest-environment jsdom
import { act, Profiler } from "react";
import { beforeEach, describe, expect, test, vi } from "vitest";
import type { Project, SourceConfig, Trace, Variable } from "../api/types";
import { callsOf, handle, resetShell } from "../testing/fakeShell";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { useProjects } from "../stores/projects";
import { useSessions } from "../stores/sessions";
import { useSettings } from "../stores/settings";
import { mountPerTest } from "../testing/mountPerTest";
import { VariablesPanel } from "./VariablesPanel";

const source = { kind: "sim", sim: { rateMs: 20, windowSecs: 60, variables: [] } } as unknown as SourceConfig;
const variable = (id: string, extra: Partial<Variable> = {}): Variable => ({
  id,
  name: id,
  area: "overview",
  color: "#fff",
  visible: true,
  ...extra,
});
const trace: Trace = {
  id: "t",
  name: "T",
  source,
  variables: [variable("a", { warnThreshold: 1 }), variable("b", { critThreshold: 5 })],
};
const project: Project = { id: "p", name: "P", traces: [trace], createdAt: 0, updatedAt: 0 };

const mounted = mountPerTest();

beforeEach(() => {
  resetShell();
  useSessions.setState({ sessions: {} });
  useProjects.setState({ current: project, selectedTraceId: "t" });
});

describe("VariablesPanel", () => {
  test("a batch redraws the panel only when a variable's level changes, and the level shows on its row", () => {
    let renders = 0;
    mounted.render(
      <Profiler id="panel" onRender={() => renders++}>
        <VariablesPanel trace={trace} />
      </Profiler>,
    );
    act(() =>
      useSessions.getState().setSession(
        "t",
        [
          { id: "a", name: "a", measureId: null, color: "#fff" },
          { id: "b", name: "b", measureId: null, color: "#fff" },
        ],
        20,
        60,
      ),
    );
    const append = (timestamp: number, a: number, b: number) =>
      act(() =>
        useSessions.getState().appendBatch("t", {
          timestamp,
          samples: [
            { variableId: "a", value: a },
            { variableId: "b", value: b },
          ],
        }),
      );
    append(1, 0, 0);
    const before = renders;
    append(2, 0.5, 4);
    append(3, 0.25, 1);
    expect(renders).toBe(before);
    append(4, 0.5, 6);
    expect(renders).toBe(before + 1);
    const dots = [...mounted.host().querySelectorAll<HTMLElement>("li span[title^='Above']")].map((dot) => dot.title);
    expect(dots).toEqual(["Above crit threshold (5)"]);
  });

  test("a unit without text reads as none; the area toggle carries one colour, the accent's on its own row", () => {
    const variables = [
      variable("plain", { unit: "bar", area: "perRow" }),
      variable("blank", { unit: "" }),
      variable("none", { unit: null }),
    ];
    useProjects.setState({ current: { ...project, traces: [{ ...trace, variables }] } });
    mounted.render(<VariablesPanel trace={{ ...trace, variables }} />);
    const rows = [...mounted.host().querySelectorAll("li")];
    expect(
      rows.map((row) => row.querySelector("[title$='assigned measure'], [title='No measure assigned']")?.textContent),
    ).toEqual(["bar", "—", "—"]);
    const toggleColours = rows.map((row) =>
      [...row.querySelector("[title^='Shown in the']")!.classList].filter((name) => name.startsWith("text-")),
    );
    expect(toggleColours).toEqual([["text-brand"], ["text-ink-faint"], ["text-ink-faint"]]);
  });
});

describe("the variables dialog and the remembered trace", () => {
  const dialogShown = () => document.querySelector('[role="dialog"][aria-label="Variables"]') !== null;
  const press = (title: string) =>
    act(async () => document.querySelector<HTMLButtonElement>(`button[title^="${title}"]`)!.click());

  test("reopens at start for the trace it was open for", async () => {
    useSettings.setState({ loaded: false, lastConfigTraceId: null });
    mounted.render(<VariablesPanel trace={trace} />);
    expect(dialogShown()).toBe(false);
    act(() => useSettings.setState({ loaded: true, lastConfigTraceId: "t" }));
    expect(dialogShown()).toBe(true);
  });

  test("opens by itself when the trace it was open for becomes the panel's", async () => {
    useSettings.setState({ loaded: true, lastConfigTraceId: "t" });
    mounted.render(<VariablesPanel trace={{ ...trace, id: "u" }} />);
    expect(dialogShown()).toBe(false);
    mounted.render(<VariablesPanel trace={trace} />);
    expect(dialogShown()).toBe(true);
  });

  test("Close stands when saving the settings fails: the dialog stays closed and the stored id is taken back", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    useSettings.setState({ loaded: true, lastConfigTraceId: null });
    handle("save_settings", ({ settings }) => settings);
    mounted.render(<VariablesPanel trace={trace} />);
    await press("Configure variables");
    expect(dialogShown()).toBe(true);
    expect(useSettings.getState().lastConfigTraceId).toBe("t");

    // The disk fills while the dialog is open; the answer is held until the dialog has closed.
    let refuse: (reason: unknown) => void = () => {};
    handle("save_settings", () => new Promise((_, reject) => (refuse = reject)));
    await press("Close");
    expect(dialogShown()).toBe(false);
    expect(callsOf("save_settings").at(-1)).toMatchObject({ settings: { lastConfigTraceId: null } });
    await act(async () => refuse({ Io: "IO error: No space left on device" }));
    expect(useSettings.getState().lastConfigTraceId).toBe("t");
    expect(warn).toHaveBeenCalledWith("failed to save settings", expect.anything());
    expect(dialogShown()).toBe(false);
    warn.mockRestore();
  });
});
