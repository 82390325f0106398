// @vitest-environment jsdom
// The source tables while saves are outstanding: the table shows the stored list until a
// save answers, so a second action is made on rows an earlier one is still changing.
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, SourceConfig, SourceKind } from "../api/types";
import { mountPerTest } from "../testing/mountPerTest";
import { enterInto } from "../testing/render";
import type { SaveOutcome } from "../testing/heldSaves";

vi.mock("../shell", () => import("../testing/fakeShell"));
const shell = await import("../testing/fakeShell");
const { failedSaveText, holdSaves } = await import("../testing/heldSaves");
const { useCurrentTrace, useProjects } = await import("../stores/projects");
const { ConnectorForm } = await import("./ConnectorForm");

const view = mountPerTest();
const doc = () => view.host().ownerDocument;

type TableKey = "tcp" | "s7" | "opcua";
interface Table {
  kind: SourceKind;
  key: TableKey;
  /** The label of the cell the sequences edit, what is typed into it and what that stores. */
  cell: string;
  field: string;
  entry: string;
  stored: string | number;
  row: (name: string, place: number) => Record<string, unknown>;
}

const signal = (name: string) => ({ id: name.toLowerCase(), name, color: "#38bdf8" });
const tables: Table[] = [
  {
    kind: "tcp",
    key: "tcp",
    cell: "JSON path",
    field: "jsonPath",
    entry: "motor.speed",
    stored: "motor.speed",
    row: (name) => ({ ...signal(name), jsonPath: `${name}.path` }),
  },
  {
    kind: "s7",
    key: "s7",
    cell: "DB",
    field: "db",
    entry: "7",
    stored: 7,
    row: (name, place) => ({ ...signal(name), db: 1, offset: place * 4, bit: 0, dataType: "real" }),
  },
  {
    kind: "opcUa",
    key: "opcua",
    cell: "Node id",
    field: "nodeId",
    entry: "ns=2;s=Speed",
    stored: "ns=2;s=Speed",
    row: (name) => ({ ...signal(name), nodeId: `ns=2;s=${name}` }),
  },
];

function projectWith(table: Table): Project {
  const rows = ["A", "B", "C"].map(table.row);
  const source = {
    kind: table.kind,
    sim: { rateMs: 100, windowSecs: 60, variables: [] },
    tcp: {
      host: "10.0.0.5",
      port: 4001,
      rateMs: 50,
      windowSecs: 30,
      timeoutMs: 2000,
      variables: table.key === "tcp" ? rows : [],
    },
    s7: {
      host: "10.0.0.9",
      rack: 0,
      slot: 1,
      rateMs: 200,
      windowSecs: 60,
      timeoutMs: 2000,
      variables: table.key === "s7" ? rows : [],
    },
    opcua: {
      endpoint: "opc.tcp://plc:4840",
      readMode: "poll",
      rateMs: 100,
      windowSecs: 60,
      variables: table.key === "opcua" ? rows : [],
    },
  } as unknown as SourceConfig; // the rows are those of the table's own kind
  return {
    id: "p1",
    name: "Plant",
    traces: [{ id: "t1", name: "Trace 1", source, variables: [] }],
    createdAt: 0,
    updatedAt: 0,
  };
}

function LiveForm() {
  const trace = useCurrentTrace();
  return trace ? <ConnectorForm trace={trace} /> : null;
}

const inputs = (label: string) => [...doc().querySelectorAll<HTMLInputElement>(`input[aria-label="${label}"]`)];

type Action = (table: Table) => Promise<void>;
const removeRow =
  (place: number): Action =>
  async () =>
    act(() => doc().querySelectorAll<HTMLButtonElement>('button[title="Remove variable"]')[place].click());
const editCell =
  (place: number): Action =>
  (table) =>
    enterInto(inputs(table.cell)[place], table.entry);
const editId =
  (place: number): Action =>
  () =>
    enterInto(inputs("Id")[place], "speed");

// Expected rows by name: "*" marks the edited cell, "#" the Id changed to "speed".
const sequences: { name: string; actions: Action[]; expected: Record<string, string[]> }[] = [
  {
    name: "a double click on A's remove removes A only",
    actions: [removeRow(0), removeRow(0)],
    expected: { "saved saved": ["B", "C"], "failed saved": ["B", "C"], "saved failed": ["B", "C"] },
  },
  {
    name: "remove A, then edit B's cell: B gets the entry",
    actions: [removeRow(0), editCell(1)],
    expected: { "saved saved": ["B*", "C"], "failed saved": ["A", "B*", "C"], "saved failed": ["B", "C"] },
  },
  {
    name: "edit B's cell, then remove A",
    actions: [editCell(1), removeRow(0)],
    expected: { "saved saved": ["B*", "C"], "failed saved": ["B", "C"], "saved failed": ["A", "B*", "C"] },
  },
  {
    name: "two cells of one row both land",
    actions: [editId(0), editCell(0)],
    expected: { "saved saved": ["A#*", "B", "C"], "failed saved": ["A*", "B", "C"], "saved failed": ["A#", "B", "C"] },
  },
];

const outcomes: SaveOutcome[][] = [
  ["saved", "saved"],
  ["failed", "saved"],
  ["saved", "failed"],
];

const cases = tables.flatMap((table) =>
  sequences.flatMap((sequence) =>
    outcomes.map((answers) => ({
      table,
      sequence,
      answers,
      title: `${table.kind}: ${sequence.name} (${answers.join(", ")})`,
    })),
  ),
);

beforeEach(() => shell.resetShell());

describe("source tables with saves outstanding", () => {
  it.each(cases)("$title", async ({ table, sequence, answers }) => {
    useProjects.setState({ current: projectWith(table), selectedTraceId: "t1", projects: [], error: null });
    const saves = holdSaves();
    view.render(<LiveForm />);
    act(() => doc().querySelector<HTMLButtonElement>("button[aria-expanded]")!.click());

    for (const action of sequence.actions) await action(table);
    await saves.answer(...answers);

    const expected = sequence.expected[answers.join(" ")].map((mark): Record<string, unknown> => {
      const original = table.row(mark[0], "ABC".indexOf(mark[0]));
      return {
        ...original,
        ...(mark.includes("#") ? { id: "speed" } : {}),
        ...(mark.includes("*") ? { [table.field]: table.stored } : {}),
      };
    });
    const stored = useProjects.getState().current!.traces[0].source[table.key].variables;
    expect(stored).toEqual(expected);
    expect(inputs("Id").map((input) => input.value)).toEqual(expected.map((row) => row.id));
    expect(inputs(table.cell).map((input) => input.value)).toEqual(expected.map((row) => String(row[table.field])));
    expect(useProjects.getState().error).toBe(answers.at(-1) === "failed" ? failedSaveText : null);
  });

  it("takes the second click of a double click for part of the first, also when the next row has moved up under it", async () => {
    const table = tables[0];
    useProjects.setState({ current: projectWith(table), selectedTraceId: "t1", projects: [], error: null });
    const saves = holdSaves();
    view.render(<LiveForm />);
    act(() => doc().querySelector<HTMLButtonElement>("button[aria-expanded]")!.click());
    const firstRemove = () => doc().querySelector<HTMLButtonElement>('button[title="Remove variable"]')!;
    act(() => void firstRemove().dispatchEvent(new MouseEvent("click", { bubbles: true, detail: 1 })));
    await saves.answer("saved");
    act(() => void firstRemove().dispatchEvent(new MouseEvent("click", { bubbles: true, detail: 2 })));
    await saves.answer();
    expect(useProjects.getState().current!.traces[0].source.tcp.variables.map((row) => row.name)).toEqual(["B", "C"]);
    expect(shell.callsOf("save_project")).toHaveLength(1);
  });
});
