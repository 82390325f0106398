// @vitest-environment jsdom
// The source tables while saves are outstanding: the table shows the stored list until a
// save answers, so a second action is made on rows an earlier one is still changing.
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, SourceConfig, SourceKind } from "../api/types";
import { mountPerTest } from "../testing/mountPerTest";
import { buttonNamed, enterInto, labeledInput, settle, typeInto } from "../testing/render";
import type { SaveOutcome } from "../testing/heldSaves";

vi.mock("../shell", () => import("../testing/fakeShell"));
const shell = await import("../testing/fakeShell");
const { failedSaveText, holdSaves } = await import("../testing/heldSaves");
const { useCurrentTrace, useProjects } = await import("../stores/projects");
const { ConnectorForm } = await import("./ConnectorForm");

const view = mountPerTest();
// jsdom lays nothing out and has no scrollIntoView; this records what the page brings into view.
const scrolledIntoView = vi.fn<(this: Element) => void>();
Element.prototype.scrollIntoView = scrolledIntoView;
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
    // B reads a bool, so its Bit cell takes entries.
    row: (name, place) => ({
      ...signal(name),
      db: 1,
      offset: place * 4,
      bit: 0,
      dataType: name === "B" ? "bool" : "real",
    }),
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

function projectWith(table: Table, rows: object[] = ["A", "B", "C"].map(table.row)): Project {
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
const buttonsTitled = (title: string) => [...doc().querySelectorAll<HTMLButtonElement>(`button[title="${title}"]`)];

/** The connector of a trace whose `table` holds `rows`, expanded, with its saves held. */
function showTable(table: Table, rows?: object[]) {
  useProjects.setState({ current: projectWith(table, rows), selectedTraceId: "t1", projects: [], error: null });
  const saves = holdSaves();
  view.render(<LiveForm />);
  act(() => doc().querySelector<HTMLButtonElement>("button[aria-expanded]")!.click());
  return saves;
}

const storedRows = (table: Table) =>
  useProjects.getState().current!.traces[0].source[table.key].variables as unknown as Record<string, unknown>[];

type Action = (table: Table) => Promise<void>;
const removeRow =
  (place: number): Action =>
  async () =>
    act(() => buttonsTitled("Remove variable")[place].click());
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

beforeEach(() => {
  shell.resetShell();
  scrolledIntoView.mockClear();
});

describe("source tables with saves outstanding", () => {
  it.each(cases)("$title", async ({ table, sequence, answers }) => {
    const saves = showTable(table);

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
    expect(storedRows(table)).toEqual(expected);
    expect(inputs("Id").map((input) => input.value)).toEqual(expected.map((row) => row.id));
    expect(inputs(table.cell).map((input) => input.value)).toEqual(expected.map((row) => String(row[table.field])));
    expect(useProjects.getState().error).toBe(answers.at(-1) === "failed" ? failedSaveText : null);
  });

  it("takes the second click of a double click for part of the first, also when the next row has moved up under it", async () => {
    const table = tables[0];
    const saves = showTable(table);
    const firstRemove = () => doc().querySelector<HTMLButtonElement>('button[title="Remove variable"]')!;
    act(() => void firstRemove().dispatchEvent(new MouseEvent("click", { bubbles: true, detail: 1 })));
    await saves.answer("saved");
    act(() => void firstRemove().dispatchEvent(new MouseEvent("click", { bubbles: true, detail: 2 })));
    await saves.answer();
    expect(storedRows(table).map((row) => row.name)).toEqual(["B", "C"]);
    expect(shell.callsOf("save_project")).toHaveLength(1);
  });
});

// An entry in one control of a row, in two halves, so that the answers of earlier saves
// can come while the user is at it: `begin` starts it in the row shown at a place (click
// into a cell and type, open the Type list, pick a node in the browser) and hands back
// how it ends (leave the cell, choose "int", "Use node").
interface Entry {
  name: string;
  table: Table;
  begin: (place: number) => Promise<() => Promise<void>>;
  /** What the entry writes into its row. */
  fields: Record<string, unknown>;
}

const [tcp, s7, opcua] = tables;
const pickedNode = "ns=1;s=Plant.Temperature";

function cellEntry(table: Table, label: string, text: string, fields: Record<string, unknown>): Entry {
  return {
    name: `${table.kind} ${label}`,
    table,
    fields,
    begin: async (place) => {
      const cell = inputs(label)[place];
      await act(async () => cell.focus());
      await typeInto(cell, text);
      return () => act(async () => cell.blur());
    },
  };
}

const typeEntry: Entry = {
  name: "s7 Type",
  table: s7,
  fields: { dataType: "int" },
  begin: async (place) => {
    act(() => buttonsTitled("S7 data type read from the DB")[place].click());
    return async () => {
      const int = [...doc().querySelectorAll<HTMLElement>('[role="option"]')].find((o) => o.textContent === "int");
      act(() => int!.click());
    };
  },
};

/** Opens the browser from the row shown at `place` and selects the picked node; ends with "Use node". */
async function pickNodeFor(place: number) {
  await act(async () => buttonsTitled("Browse the OPC UA server and pick a node id")[place].click());
  await settle();
  const node = [...doc().querySelectorAll("tr")].find((tr) => tr.cells[0]?.textContent === "Plant.Temperature");
  act(() => node!.click());
  return async () => act(async () => buttonNamed(doc().body, "Use node")!.click());
}

const entries: Entry[] = [
  cellEntry(tcp, "Id", "bee", { id: "bee" }),
  cellEntry(tcp, "Name", "Bee", { name: "Bee" }),
  cellEntry(tcp, "JSON path", "motor.speed", { jsonPath: "motor.speed" }),
  cellEntry(s7, "Id", "bee", { id: "bee" }),
  cellEntry(s7, "Name", "Bee", { name: "Bee" }),
  cellEntry(s7, "DB", "7", { db: 7 }),
  cellEntry(s7, "Offset", "12", { offset: 12 }),
  cellEntry(s7, "Bit", "3", { bit: 3 }),
  typeEntry,
  cellEntry(opcua, "Id", "bee", { id: "bee" }),
  cellEntry(opcua, "Name", "Bee", { name: "Bee" }),
  cellEntry(opcua, "Node id", "ns=2;s=Bee", { nodeId: "ns=2;s=Bee" }),
];

/**
 * The saves made before the entry answer while the user is at it: all saved, or first the
 * failure of an edit made before them all (the last row's Id changed to "sea").
 */
const answerings = [
  { answers: "saved" as const, failFirst: false },
  { answers: "a failure first" as const, failFirst: true },
];

/** The user's actions before the entry, after an edit that will fail when `failFirst`; returns their number. */
async function before(failFirst: boolean, actions: (() => Promise<void>)[]) {
  if (failFirst) await enterInto(inputs("Id").at(-1)!, "sea");
  for (const action of actions) await action();
  return (failFirst ? ["failed"] : []).concat(actions.map(() => "saved")) as SaveOutcome[];
}

/** Makes `entry` in the row shown at `place`, with `answers` given while the user is at it. */
async function enter(entry: Entry, place: number, saves: ReturnType<typeof holdSaves>, answers: SaveOutcome[]) {
  const finish = await entry.begin(place);
  await saves.answer(...answers);
  await finish();
  await saves.answer("saved");
}

function mockBrowsing() {
  const info = { browseName: "1:Plant.Temperature", nodeClass: "Variable", dataType: "Double", hasChildren: false };
  shell.handle("browse_opcua_nodes", async () => [{ ...info, nodeId: pickedNode, displayName: "Plant.Temperature" }]);
}

const nodeEntry: Entry = { name: "browse", table: opcua, fields: { nodeId: pickedNode }, begin: pickNodeFor };

describe("an entry stays with the row it was made in while earlier saves answer", () => {
  beforeEach(mockBrowsing);

  it.each(
    entries.flatMap((entry) =>
      answerings.map((answering) => ({ entry, ...answering, title: `${entry.name} (${answering.answers})` })),
    ),
  )("remove A, then $title: the entry lands on B", async ({ entry, failFirst }) => {
    const saves = showTable(entry.table);
    const answers = await before(failFirst, [() => removeRow(0)(entry.table)]);
    await enter(entry, 1, saves, answers);
    const [, b, c] = ["A", "B", "C"].map(entry.table.row);
    const expected = [{ ...b, ...entry.fields }, c];
    expect(storedRows(entry.table)).toEqual(expected);
    expect(inputs("Name").map((input) => input.value)).toEqual(expected.map((row) => row.name));
  });

  it.each(answerings)(
    "type a name, then browse from that row: the picked node and the name both land on it ($answers)",
    async ({ failFirst }) => {
      const saves = showTable(opcua);
      const name = inputs("Name")[1];
      const answers = await before(failFirst, [
        async () => {
          await act(async () => name.focus());
          await typeInto(name, "Pump");
          // The browse button takes the focus: leaving Name saves it.
          await act(async () => name.blur());
        },
      ]);
      await enter(nodeEntry, 1, saves, answers);
      const [a, b, c] = ["A", "B", "C"].map(opcua.row);
      expect(storedRows(opcua)).toEqual([a, { ...b, name: "Pump", nodeId: pickedNode }, c]);
    },
  );

  const twin = { id: "var3", name: "Variable 3", color: "#38bdf8", nodeId: "" };
  const x = { ...twin, id: "x", name: "X" };

  it.each(
    [
      {
        name: "remove X, browse from the first twin: the node lands on that twin",
        removed: 0,
        expected: [{ ...twin, nodeId: pickedNode }, twin],
      },
      { name: "remove the first twin, browse from it: the pick writes nothing", removed: 1, expected: [x, twin] },
    ].flatMap((sequence) => answerings.map((answering) => ({ ...sequence, ...answering }))),
  )("X and two identical rows: $name ($answers)", async ({ removed, expected, failFirst }) => {
    const saves = showTable(opcua, [x, twin, { ...twin }]);
    const answers = await before(failFirst, [() => removeRow(removed)(opcua)]);
    await enter(nodeEntry, 1, saves, answers);
    expect(storedRows(opcua)).toEqual(expected);
  });
});

describe("two identical rows after a long run of refused saves", () => {
  const twin = { id: "var1", name: "Variable 1", color: "#38bdf8", jsonPath: "" };
  const pathEntry = cellEntry(tcp, "JSON path", "motor.speed", { jsonPath: "motor.speed" });

  it.each([10, 64, 200])(
    "%i refused entries in the first row, then an entry in the second while a Rate save answers: it lands on the second",
    async (refusals) => {
      const saves = showTable(tcp, [twin, { ...twin }]);
      for (let entry = 1; entry <= refusals; entry += 1) {
        await enterInto(inputs("JSON path")[0], `refused.${entry}`);
        await saves.answer("failed");
      }
      await enterInto(labeledInput(doc(), "Rate"), "20");
      await enter(pathEntry, 1, saves, ["saved"]);
      const expected = [twin, { ...twin, jsonPath: "motor.speed" }];
      expect(storedRows(tcp)).toEqual(expected);
      expect(inputs("JSON path").map((input) => input.value)).toEqual(expected.map((row) => row.jsonPath));
    },
  );
});

describe("Add variable", () => {
  const s7Rows = (...numbers: number[]) => numbers.map((n) => ({ ...s7.row(`Variable ${n}`, n), id: `var${n}` }));
  const addRow = async () => act(() => buttonNamed(doc().body, "Add variable")!.click());

  it.each([
    { name: "before the Add", failFirst: false, answeredBeforeAdd: true },
    { name: "after the Add", failFirst: false, answeredBeforeAdd: false },
    { name: "after the Add, an earlier edit failing first", failFirst: true, answeredBeforeAdd: false },
  ])(
    "of var1 to var5, var4 removed: the new row takes the next free number (remove answered $name)",
    async ({ failFirst, answeredBeforeAdd }) => {
      const saves = showTable(s7, s7Rows(1, 2, 3, 4, 5));
      const answers = await before(failFirst, [() => removeRow(3)(s7)]);
      if (answeredBeforeAdd) await saves.answer(...answers);
      await addRow();
      if (!answeredBeforeAdd) await saves.answer(...answers);
      await saves.answer("saved");
      expect(storedRows(s7).map((row) => row.id)).toEqual(["var1", "var2", "var3", "var5", "var6"]);
      expect(storedRows(s7).at(-1)).toMatchObject({ id: "var6", name: "Variable 6" });
    },
  );

  it("brings the new row into view once it is saved", async () => {
    const saves = showTable(tcp);
    await addRow();
    expect(scrolledIntoView).not.toHaveBeenCalled();
    await saves.answer("saved");
    expect(scrolledIntoView).toHaveBeenCalledTimes(1);
    expect(scrolledIntoView.mock.contexts[0]).toBe(inputs("Id")[3].closest(".grid"));
  });

  it.each(
    tables.flatMap((table) => [
      { table, left: false, title: `${table.kind}: typing in B's ${table.cell}` },
      { table, left: true, title: `${table.kind}: an entry in B's ${table.cell}, left` },
    ]),
  )(
    "leaves the view where it is when the user has gone on before the Add is saved: $title",
    async ({ table, left }) => {
      const saves = showTable(table);
      await addRow();
      const cell = inputs(table.cell)[1];
      await act(async () => cell.focus());
      await typeInto(cell, table.entry);
      if (left) await act(async () => cell.blur());
      await saves.answer("saved", ...(left ? ["saved" as const] : []));
      expect(inputs("Id")).toHaveLength(4);
      expect(scrolledIntoView.mock.contexts).not.toContain(inputs("Id")[3].closest(".grid"));
      if (!left) expect(doc().activeElement).toBe(cell);
    },
  );
});
