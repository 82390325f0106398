// @vitest-environment jsdom
// The fields that save while the user types, with each save answered only when the test
// lets it: the typed text is never replaced under the cursor, and once the saves have
// answered the field shows what is stored (a number field keeps its text after a failure).
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, SourceConfig, Trace, Variable } from "../api/types";
import { mountPerTest } from "../testing/mountPerTest";
import { typeInto } from "../testing/render";
import type { SaveOutcome } from "../testing/heldSaves";

vi.mock("../shell", () => import("../testing/fakeShell"));
const shell = await import("../testing/fakeShell");
const { failedSaveText, holdSaves } = await import("../testing/heldSaves");
const { useCurrentTrace, useProjects } = await import("../stores/projects");
const { VariablesDialog } = await import("./VariablesDialog");

const view = mountPerTest();
const doc = () => view.host().ownerDocument;

const source: SourceConfig = {
  kind: "sim",
  sim: { rateMs: 100, windowSecs: 60, variables: [] },
  tcp: { host: "h", port: 4001, rateMs: 50, windowSecs: 30, timeoutMs: 2000, variables: [] },
  s7: { host: "h", rack: 0, slot: 1, rateMs: 200, windowSecs: 60, timeoutMs: 2000, variables: [] },
  opcua: { endpoint: "opc.tcp://plc:4840", readMode: "poll", rateMs: 100, windowSecs: 60, variables: [] },
};
const variable: Variable = { id: "v1", name: "Speed", alias: null, area: "overview", color: "#38bdf8", visible: true };

function LiveDialog() {
  const trace = useCurrentTrace();
  return trace ? <VariablesDialog trace={trace} open onClose={() => {}} /> : null;
}

const titledInput = (start: string) =>
  [...doc().querySelectorAll<HTMLInputElement>("input")].find((input) => input.title.startsWith(start))!;

type Value = number | string | null;
interface Control {
  name: string;
  input: () => HTMLInputElement;
  /** Where the control stores its value, in the trace or in its graph variable. */
  on: "trace" | "variable";
  key: "gridLines" | "warnThreshold" | "minOverride" | "name" | "alias";
  /** Number fields keep the typed text after a failed save; text fields show the stored value again. */
  keepsTextAfterFailure: boolean;
  sequences: { stored: Value; typed: string[]; values: Value[] }[];
}

const numberSequences = [
  { stored: null, typed: ["5", ""], values: [5, null] },
  { stored: 80, typed: ["8", "80"], values: [8, 80] },
  { stored: 70, typed: ["-", "-5"], values: [null, -5] },
];
const gridSequences = [
  { stored: null, typed: ["5", ""], values: [5, null] },
  { stored: 8, typed: ["2", "8"], values: [2, 8] },
  { stored: 3, typed: ["25"], values: [20] },
];
const controls: Control[] = [
  {
    name: "warning threshold",
    input: () => titledInput("Warning threshold"),
    on: "variable",
    key: "warnThreshold",
    keepsTextAfterFailure: true,
    sequences: numberSequences,
  },
  {
    name: "min",
    input: () => titledInput("Min —"),
    on: "variable",
    key: "minOverride",
    keepsTextAfterFailure: true,
    sequences: numberSequences,
  },
  {
    name: "trace grid lines",
    input: () => doc().querySelector("#grid-lines")!,
    on: "trace",
    key: "gridLines",
    keepsTextAfterFailure: true,
    sequences: gridSequences,
  },
  {
    name: "row grid lines",
    input: () => doc().querySelector("#grid-lines-v1")!,
    on: "variable",
    key: "gridLines",
    keepsTextAfterFailure: true,
    sequences: gridSequences,
  },
  {
    name: "display name",
    input: () => titledInput("Display name"),
    on: "variable",
    key: "name",
    keepsTextAfterFailure: false,
    sequences: [
      { stored: "Speed", typed: ["P", "Pu"], values: ["P", "Pu"] },
      { stored: "Speed", typed: ["Pump"], values: ["Pump"] },
    ],
  },
  {
    name: "alias",
    input: () => titledInput("Source data point id"),
    on: "variable",
    key: "alias",
    keepsTextAfterFailure: false,
    sequences: [
      { stored: null, typed: ["a", "ab"], values: ["a", "ab"] },
      { stored: "a", typed: ["", "a"], values: [null, "a"] },
      { stored: null, typed: ["x"], values: ["x"] },
    ],
  },
];

const outcomesFor = (saves: number): SaveOutcome[][] =>
  saves === 1
    ? [["saved"], ["failed"]]
    : [
        ["saved", "saved"],
        ["failed", "saved"],
        ["saved", "failed"],
      ];

const cases = controls.flatMap((control) =>
  control.sequences.flatMap((sequence) =>
    outcomesFor(sequence.values.length).map((answers) => ({
      control,
      sequence,
      answers,
      title: `${control.name}: stored ${sequence.stored}, typed ${sequence.typed.map((text) => `"${text}"`).join(" then ")} (${answers.join(", ")})`,
    })),
  ),
);

function projectStoring(control: Control, value: Value): Project {
  const trace: Trace = { id: "t1", name: "Trace 1", source, variables: [variable] };
  const stored =
    control.on === "trace"
      ? { ...trace, [control.key]: value }
      : { ...trace, variables: [{ ...variable, [control.key]: value }] };
  return { id: "p1", name: "Plant", traces: [stored], createdAt: 0, updatedAt: 0 };
}

function storedValue(control: Control): Value {
  const trace = useProjects.getState().current!.traces[0];
  const holder = (control.on === "trace" ? trace : trace.variables[0]) as unknown as Record<string, Value | undefined>;
  return holder[control.key] ?? null;
}

beforeEach(() => shell.resetShell());

describe("fields that save while typing, with saves outstanding", () => {
  it.each(cases)("$title", async ({ control, sequence, answers }) => {
    useProjects.setState({
      current: projectStoring(control, sequence.stored),
      selectedTraceId: "t1",
      projects: [],
      error: null,
    });
    const saves = holdSaves();
    view.render(<LiveDialog />);
    for (const text of sequence.typed) await typeInto(control.input(), text);
    const typedLast = sequence.typed.at(-1)!;

    for (const [place, outcome] of answers.entries()) {
      await saves.answer(outcome);
      // Never replaced while a later save of the field is outstanding.
      if (place < answers.length - 1) expect(control.input().value).toBe(typedLast);
    }

    // What is stored is the last entry whose save succeeded.
    const savedPlaces = answers.flatMap((outcome, place) => (outcome === "saved" ? [place] : []));
    const expected = savedPlaces.length === 0 ? sequence.stored : sequence.values[savedPlaces.at(-1)!];
    expect(storedValue(control)).toBe(expected);
    const lastFailed = answers.at(-1) === "failed";
    expect(control.input().value).toBe(
      lastFailed && !control.keepsTextAfterFailure ? String(expected ?? "") : typedLast,
    );
    expect(useProjects.getState().error).toBe(lastFailed ? failedSaveText : null);
  });
});

describe("the graph variable list", () => {
  it("takes the second click of a double click on Remove variable for part of the first", async () => {
    const second: Variable = { ...variable, id: "v2", name: "Level" };
    const trace: Trace = { id: "t1", name: "Trace 1", source, variables: [variable, second] };
    useProjects.setState({
      current: { id: "p1", name: "Plant", traces: [trace], createdAt: 0, updatedAt: 0 },
      selectedTraceId: "t1",
      error: null,
    });
    const saves = holdSaves();
    view.render(<LiveDialog />);
    const firstRemove = () => doc().querySelector<HTMLButtonElement>('button[title="Remove variable"]')!;
    act(() => void firstRemove().dispatchEvent(new MouseEvent("click", { bubbles: true, detail: 1 })));
    await saves.answer("saved");
    // Level's button has moved up under the pointer by now.
    act(() => void firstRemove().dispatchEvent(new MouseEvent("click", { bubbles: true, detail: 2 })));
    await saves.answer();
    expect(useProjects.getState().current!.traces[0].variables.map((entry) => entry.name)).toEqual(["Level"]);
    expect(shell.callsOf("save_project")).toHaveLength(1);
  });
});
