// @vitest-environment jsdom
import { act } from "react";
import { beforeEach, describe, expect, test } from "vitest";
import type { Point, SourceConfig, Trace, Variable } from "../api/types";
import { useSessions } from "../stores/sessions";
import { mountPerTest } from "../testing/mountPerTest";
import { FindPanel } from "./FindPanel";

const variable = (id: string, extra: Partial<Variable> = {}): Variable => ({
  id,
  name: `Name ${id}`,
  area: "overview",
  color: "#fff",
  visible: true,
  ...extra,
});
const trace = (variables: Variable[]): Trace => ({ id: "t", name: "T", source: {} as SourceConfig, variables });

const mounted = mountPerTest();
const host = () => mounted.host();

beforeEach(() => useSessions.setState({ sessions: {} }));

function withBuffer(key: string, points: Point[]) {
  act(() =>
    useSessions
      .getState()
      .restoreSession("t", [], 100, 60_000, { lastTs: null, refA: null, refB: null, buffers: { [key]: points } }),
  );
}

function typeValue(text: string) {
  const input = host().querySelector<HTMLInputElement>('input[placeholder="value"]')!;
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
const find = () => act(() => host().querySelector<HTMLButtonElement>('button[title^="Find events"]')!.click());
// The rows below the first ones are listed two frames after the result.
const twoFrames = () =>
  act(() => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));
const rows = () => [...host().querySelectorAll<HTMLButtonElement>('[data-testid="find-results"] button')];

describe("FindPanel", () => {
  test("a trace without graph variables shows no panel", () => {
    mounted.render(<FindPanel trace={trace([])} />);
    expect(host().innerHTML).toBe("");
  });

  test("searches the alias's buffer, names the variable's own id, lists events with gaps and jumps to one", () => {
    withBuffer("sig", [
      [1000, 1],
      [1100, 5],
      [1200, null],
      [1300, 6.123456789],
      [1400, 2],
    ]);
    mounted.render(<FindPanel trace={trace([variable("v", { alias: "sig", unit: "bar" })])} />);
    typeValue(" 4 ");
    find();
    const result = useSessions.getState().sessions.t.find!;
    expect(result).toMatchObject({ variableId: "v", op: "gt", value: 4, total: 2 });
    expect(host().textContent).toContain("2 events · Name v > 4");
    expect(rows().map((row) => row.textContent)).toEqual([
      expect.stringMatching(/^1\d\d:\d\d:01\.1005—$/),
      expect.stringMatching(/^2\d\d:\d\d:01\.3006\.12346\+200 ms$/),
    ]);
    act(() => rows()[1].click());
    expect(useSessions.getState().sessions.t.jump).toMatchObject({ ts: 1300 });
  });

  test("a bad value keeps the earlier result and hides its summary; no data clears it", () => {
    withBuffer("v", [[1, 5]]);
    mounted.render(<FindPanel trace={trace([variable("v"), variable("w")])} />);
    typeValue("4");
    find();
    expect(host().textContent).toContain("1 event · Name v > 4");
    typeValue("abc");
    find();
    expect(host().textContent).toContain("Enter a numeric value");
    expect(host().textContent).not.toContain("1 event ·");
    expect(rows()).toHaveLength(1);
    typeValue("Infinity");
    find();
    expect(host().textContent).toContain("Enter a numeric value");
    // The signal choice is a Dropdown: open it and take the second variable.
    act(() => host().querySelector<HTMLButtonElement>('button[title="Signal to search"]')!.click());
    act(() => (document.body.querySelectorAll('[role="option"]')[1] as HTMLElement).click());
    typeValue("1");
    find();
    expect(host().textContent).toContain("No data yet for this signal — stream first");
    expect(useSessions.getState().sessions.t.find).toBeNull();
  });

  test("600 events list their first rows at once, then 500 rows and the rest in one line; none at all shows the empty box", async () => {
    withBuffer(
      "v",
      Array.from({ length: 1200 }, (_, i): Point => [i * 10, i % 2 === 0 ? 1 : 0]),
    );
    mounted.render(<FindPanel trace={trace([variable("v")])} />);
    typeValue("0.5");
    find();
    expect(rows()).toHaveLength(20);
    expect(host().textContent).not.toContain("more events");
    await twoFrames();
    expect(rows()).toHaveLength(500);
    expect(host().textContent).toContain("… 100 more events (list capped at 500)");
    typeValue("7");
    find();
    expect(host().textContent).toContain("No events — the signal never satisfies the comparison.");
    expect(host().textContent).toContain("0 events · Name v > 7");
  });
});
