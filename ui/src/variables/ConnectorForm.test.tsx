// @vitest-environment jsdom
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, SourceConfig, Trace } from "../api/types";
import { mountPerTest } from "../testing/mountPerTest";
import { enterInto, labeledInput, typeInto } from "../testing/render";
import type { SaveOutcome } from "../testing/heldSaves";

vi.mock("../shell", () => import("../testing/fakeShell"));
const shell = await import("../testing/fakeShell");
const { holdSaves } = await import("../testing/heldSaves");
const { useCurrentTrace, useProjects } = await import("../stores/projects");
const { ConnectorForm } = await import("./ConnectorForm");

const view = mountPerTest();
// jsdom lays nothing out and has no scrollIntoView, which Add asks for.
Element.prototype.scrollIntoView = () => {};
const doc = () => view.host().ownerDocument;

const source: SourceConfig = {
  kind: "tcp",
  sim: { rateMs: 100, windowSecs: 60, variables: [] },
  tcp: { host: "10.0.0.5", port: 4001, rateMs: 50, windowSecs: 30, timeoutMs: 2000, variables: [] },
  s7: { host: "10.0.0.9", rack: 0, slot: 1, rateMs: 200, windowSecs: 60, timeoutMs: 2000, variables: [] },
  opcua: { endpoint: "opc.tcp://plc:4840", readMode: "poll", rateMs: 100, windowSecs: 60, variables: [] },
};
const project: Project = {
  id: "p1",
  name: "Plant",
  traces: [{ id: "t1", name: "Trace 1", source, variables: [] }],
  createdAt: 0,
  updatedAt: 0,
};

// Saves answer only when the test lets them, in order, with what was sent.
let pendingSaves: (() => void)[];
beforeEach(() => {
  shell.resetShell();
  pendingSaves = [];
  shell.handle("save_project", ({ project: sent }) => new Promise((resolve) => pendingSaves.push(() => resolve(sent))));
  useProjects.setState({ current: structuredClone(project), selectedTraceId: "t1", projects: [], error: null });
});

const trace = (): Trace => useProjects.getState().current!.traces[0];
const show = () => view.render(<ConnectorForm trace={trace()} />);
async function answerSaves() {
  for (;;) {
    await act(async () => {});
    const next = pendingSaves.shift();
    if (!next) break;
    await act(async () => next());
  }
  show();
}
const button = (text: string) => [...doc().querySelectorAll("button")].find((b) => b.textContent?.trim() === text)!;
const inputs = (label: string) => [...doc().querySelectorAll<HTMLInputElement>(`input[aria-label="${label}"]`)];

const labeledField = (name: string) => labeledInput(doc(), name);
const rateField = () => labeledField("Rate");

function LiveForm() {
  const shown = useCurrentTrace();
  return shown ? <ConnectorForm trace={shown} /> : null;
}

describe("ConnectorForm", () => {
  it("keeps both of two quick cell edits made before the first is saved", async () => {
    show();
    act(() => doc().querySelector<HTMLButtonElement>("button[aria-expanded]")!.click());
    act(() => button("Add variable").click());
    await answerSaves();
    await enterInto(inputs("Id")[0], "speed");
    await enterInto(inputs("JSON path")[0], "motor.speed");
    await answerSaves();
    expect(trace().source.tcp.variables).toEqual([
      { id: "speed", name: "Variable 1", measureId: null, color: "#38bdf8", jsonPath: "motor.speed" },
    ]);
  });

  it("writes Rate into the configuration the kind selects, 12.5 as 13, and refuses 0", async () => {
    show();
    act(() => doc().querySelector<HTMLButtonElement>("button[aria-expanded]")!.click());
    await enterInto(rateField(), "12.5");
    await answerSaves();
    await enterInto(rateField(), "0");
    await answerSaves();
    expect(trace().source.tcp.rateMs).toBe(13);
    expect(trace().source.s7.rateMs).toBe(200);
    expect(shell.callsOf("save_project")).toHaveLength(1);
    expect(rateField().value).toBe("13");
  });

  it("syncs one graph variable per unmatched source id, skipping empty ids", async () => {
    useProjects.setState({
      current: {
        ...project,
        traces: [
          {
            ...project.traces[0],
            source: {
              ...source,
              tcp: {
                ...source.tcp,
                variables: ["a", "b", ""].map((id) => ({
                  id,
                  name: id === "b" ? "" : `Name ${id}`,
                  color: "#123456",
                  jsonPath: id,
                })),
              },
            },
            variables: [{ id: "g", name: "A", alias: "a", area: "overview", color: "#000000", visible: true }],
          },
        ],
      },
    });
    show();
    act(() => doc().querySelector<HTMLButtonElement>("button[aria-expanded]")!.click());
    expect(doc().body.textContent).toContain("3 source variables — synced ones map alias = id below");
    act(() => button("Sync graph variables").click());
    await answerSaves();
    expect(trace().variables.map(({ name, alias, unit, visible }) => ({ name, alias, unit, visible }))).toEqual([
      { name: "A", alias: "a", unit: undefined, visible: true },
      { name: "b", alias: "b", unit: null, visible: true },
    ]);
  });

  it("shows no table, Sync button or count for the simulator", () => {
    useProjects.setState({
      current: { ...project, traces: [{ ...project.traces[0], source: { ...source, kind: "sim" } }] },
    });
    show();
    act(() => doc().querySelector<HTMLButtonElement>("button[aria-expanded]")!.click());
    expect(button("Sync graph variables")).toBeUndefined();
    expect(button("Add variable")).toBeUndefined();
    expect(doc().body.textContent).not.toContain("source variable");
  });
});

// Entries that return to the stored value before the save of the one between has answered.
const returningEntries: {
  name: string;
  kind: SourceConfig["kind"];
  field: () => HTMLInputElement;
  entries: [string, string];
  stored: () => unknown;
}[] = [
  { name: "Rate", kind: "tcp", field: rateField, entries: ["20", "50"], stored: () => trace().source.tcp.rateMs },
  {
    name: "Window",
    kind: "tcp",
    field: () => labeledField("Window"),
    entries: ["60", "30"],
    stored: () => trace().source.tcp.windowSecs,
  },
  {
    name: "Port",
    kind: "tcp",
    field: () => labeledField("Port"),
    entries: ["4002", "4001"],
    stored: () => trace().source.tcp.port,
  },
  {
    name: "Host",
    kind: "tcp",
    field: () => labeledField("Host"),
    entries: ["plc", "10.0.0.5"],
    stored: () => trace().source.tcp.host,
  },
  {
    name: "S7 Slot",
    kind: "s7",
    field: () => labeledField("Slot"),
    entries: ["2", "1"],
    stored: () => trace().source.s7.slot,
  },
];
const answerSequences: SaveOutcome[][] = [
  ["saved", "saved"],
  ["failed", "saved"],
  ["saved", "failed"],
];

describe("ConnectorForm fields with saves outstanding", () => {
  const expand = () => act(() => doc().querySelector<HTMLButtonElement>("button[aria-expanded]")!.click());

  it.each(
    returningEntries.flatMap((entry) =>
      answerSequences.map((answers) => ({ ...entry, answers, title: `${entry.name} (${answers.join(", ")})` })),
    ),
  )(
    "$title: quick entries back to the stored value store the last one that was saved",
    async ({ kind, field, entries, stored, answers }) => {
      useProjects.setState({
        current: { ...project, traces: [{ ...project.traces[0], source: { ...source, kind } }] },
      });
      const before = String(stored());
      const saves = holdSaves();
      view.render(<LiveForm />);
      expand();
      await enterInto(field(), entries[0]);
      await enterInto(field(), entries[1]);
      await saves.answer(...answers);
      const expected = answers[1] === "saved" ? before : entries[0];
      expect(String(stored())).toBe(expected);
      expect(field().value).toBe(expected);
    },
  );

  it("keeps what the user is typing when an earlier entry's save answers", async () => {
    const saves = holdSaves();
    view.render(<LiveForm />);
    expand();
    await enterInto(rateField(), "20");
    act(() => rateField().focus());
    await typeInto(rateField(), "7");
    await saves.answer("saved");
    expect(trace().source.tcp.rateMs).toBe(20);
    expect(rateField().value).toBe("7");
    act(() => rateField().blur());
    await saves.answer("saved");
    expect(trace().source.tcp.rateMs).toBe(7);
    expect(rateField().value).toBe("7");
  });

  const chooseS7 = () => {
    act(() => doc().querySelector<HTMLButtonElement>('button[title="Communication source of this trace"]')!.click());
    act(() =>
      [...doc().querySelectorAll<HTMLElement>('[role="option"]')]
        .find((option) => option.textContent === "Siemens S7")!
        .click(),
    );
  };

  it("writes Rate into the configuration shown while a change of the kind is being saved", async () => {
    const saves = holdSaves();
    view.render(<LiveForm />);
    expand();
    chooseS7();
    await enterInto(rateField(), "75");
    await saves.answer("saved", "saved");
    expect(trace().source.kind).toBe("s7");
    expect(trace().source.tcp.rateMs).toBe(75);
    expect(trace().source.s7.rateMs).toBe(200);
  });

  it.each<SaveOutcome>(["saved", "failed"])(
    "a Port entry never lands in Rack, which takes its place when the change to S7 answers while it is typed (%s)",
    async (outcome) => {
      const saves = holdSaves();
      view.render(<LiveForm />);
      expand();
      chooseS7();
      const port = labeledField("Port");
      await act(async () => port.focus());
      await typeInto(port, "5");
      await saves.answer(outcome);
      await act(async () => port.blur());
      // Saved: Port is gone, and nothing is written; failed: Port is still there and takes the entry.
      await saves.answer(...(outcome === "failed" ? ["saved" as const] : []));
      expect(shell.callsOf("save_project")).toHaveLength(outcome === "failed" ? 2 : 1);
      expect(trace().source.s7.rack).toBe(0);
      expect(trace().source.tcp.port).toBe(outcome === "saved" ? 4001 : 5);
      expect(labeledField(outcome === "saved" ? "Rack" : "Port").value).toBe(outcome === "saved" ? "0" : "5");
    },
  );
});

// Table edits made just before Sync, their saves still outstanding when it is clicked.
const renameRowB = () => enterInto(inputs("Id")[1], "c");
const addRow = () => act(() => button("Add variable").click());
const removeRowB = () => act(() => doc().querySelectorAll<HTMLButtonElement>('[title="Remove variable"]')[1].click());
const syncCases: { name: string; edits: (() => unknown)[]; answers: SaveOutcome[]; sourceIds: string[] }[] = [
  { name: "an Id renamed", edits: [renameRowB], answers: ["saved"], sourceIds: ["a", "c"] },
  { name: "a row added", edits: [addRow], answers: ["saved"], sourceIds: ["a", "b", "var3"] },
  { name: "a row removed", edits: [removeRowB], answers: ["saved"], sourceIds: ["a"] },
  {
    name: "an Id renamed, then a row added whose save fails",
    edits: [renameRowB, addRow],
    answers: ["saved", "failed"],
    sourceIds: ["a", "c"],
  },
];

describe("Sync graph variables right after table edits", () => {
  it.each(syncCases)("$name: one graph variable per row the edits leave", async ({ edits, answers, sourceIds }) => {
    const tcp = {
      ...source.tcp,
      variables: ["a", "b"].map((id) => ({ id, name: `Name ${id}`, color: "#123456", jsonPath: id })),
    };
    const graph = { id: "g", name: "A", alias: "a", area: "overview" as const, color: "#000000", visible: true };
    useProjects.setState({
      current: { ...project, traces: [{ ...project.traces[0], source: { ...source, tcp }, variables: [graph] }] },
    });
    const saves = holdSaves();
    view.render(<LiveForm />);
    act(() => doc().querySelector<HTMLButtonElement>("button[aria-expanded]")!.click());
    for (const edit of edits) await edit();
    act(() => button("Sync graph variables").click());
    await saves.answer(...answers, "saved");
    expect(trace().source.tcp.variables.map((row) => row.id)).toEqual(sourceIds);
    expect(trace().variables.map((variable) => variable.alias)).toEqual(sourceIds);
  });
});
