// @vitest-environment jsdom
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { OpcUaNodeInfo } from "../api/types";
import { mountPerTest } from "../testing/mountPerTest";
import { browsePathsKey } from "./browsePaths";

vi.mock("../shell", () => import("../testing/fakeShell"));
const shell = await import("../testing/fakeShell");
const { useSettings } = await import("../stores/settings");
const { OpcUaBrowser } = await import("./OpcUaBrowser");

const view = mountPerTest();
const doc = () => view.host().ownerDocument;
const text = () => doc().body.textContent ?? "";
const endpoint = "opc.tcp://plc:4840";

const node = (nodeId: string, displayName: string, hasChildren = true): OpcUaNodeInfo => ({
  nodeId,
  browseName: `1:${displayName}`,
  displayName,
  nodeClass: "Object",
  dataType: null,
  hasChildren,
});

// Each browse stays pending until the test answers it.
let browses: { parentNodeId: string; answer: (nodes: OpcUaNodeInfo[]) => void; fail: (reason: unknown) => void }[];
beforeEach(() => {
  shell.resetShell();
  localStorage.clear();
  browses = [];
  shell.handle(
    "browse_opcua_nodes",
    (args) =>
      new Promise((resolve, reject) => {
        browses.push({ parentNodeId: args.parentNodeId as string, answer: resolve, fail: reject });
      }),
  );
  useSettings.setState({ retainOpcUaLocation: true });
});

const row = (name: string) => [...doc().querySelectorAll("tr")].find((tr) => tr.cells[0]?.textContent === name)!;
const open = () => view.render(<OpcUaBrowser endpoint={endpoint} onClose={() => {}} onSelect={() => {}} />);
const answer = (index: number, nodes: OpcUaNodeInfo[]) => act(async () => browses[index].answer(nodes));

describe("OpcUaBrowser", () => {
  it("shows only the latest of two overlapping browses, and not the earlier one's error", async () => {
    open();
    await answer(0, [node("ns=1;s=A", "A"), node("ns=1;s=B", "B")]);
    act(() => void row("A").dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    const root = [...doc().querySelectorAll<HTMLButtonElement>("nav button")].find(
      (button) => button.textContent === "Root",
    )!;
    act(() => root.click());
    expect(browses.map((browse) => browse.parentNodeId)).toEqual(["ns=0;i=84", "ns=1;s=A", "ns=0;i=84"]);
    await answer(2, [node("ns=1;s=B", "B again")]);
    await act(async () => browses[1].fail("opc ua browse of ns=1;s=A failed: bad"));
    expect(text()).toContain("B again");
    expect(text()).not.toContain("failed");
  });

  it("shows a failed browse's text as text, empties the listing and keeps the step", async () => {
    open();
    await act(async () => browses[0].fail("opc ua connect to opc.tcp://plc:4840: <i>refused</i>"));
    expect(text()).toContain("opc ua connect to opc.tcp://plc:4840: <i>refused</i>");
    expect(doc().querySelector("i")).toBeNull();
    expect(text()).toContain("No child nodes.");
  });

  it("reopens at the stored path of the endpoint while the setting is on", async () => {
    open();
    await answer(0, [node("ns=0;i=85", "Objects")]);
    act(() => void row("Objects").dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    await answer(1, [node("ns=0;i=2253", "Server")]);
    view.render(null);
    open();
    expect(browses.at(-1)!.parentNodeId).toBe("ns=0;i=85");
    expect(doc().querySelector("nav")!.textContent).toContain("Root›Objects");
    expect(JSON.parse(localStorage.getItem(browsePathsKey)!)).toEqual({
      [endpoint]: [
        { id: "ns=0;i=84", name: "Root" },
        { id: "ns=0;i=85", name: "Objects" },
      ],
    });
  });

  it("neither reads nor writes the stored paths while the setting is off", async () => {
    const stored = JSON.stringify({ [endpoint]: [{ id: "ns=0;i=85", name: "Objects" }] });
    localStorage.setItem(browsePathsKey, stored);
    useSettings.setState({ retainOpcUaLocation: false });
    open();
    expect(browses[0].parentNodeId).toBe("ns=0;i=84");
    await answer(0, [node("ns=0;i=86", "Types")]);
    act(() => void row("Types").dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect(localStorage.getItem(browsePathsKey)).toBe(stored);
  });

  it("keeps Use node disabled until a row is picked, and a new browse clears the pick", async () => {
    open();
    await answer(0, [node("ns=0;i=85", "Objects")]);
    const use = [...doc().querySelectorAll("button")].find((button) => button.textContent === "Use node")!;
    expect(use.disabled).toBe(true);
    act(() => row("Objects").click());
    expect(use.disabled).toBe(false);
    expect(text()).toContain("selected: ns=0;i=85");
    act(() => void row("Objects").dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect(use.disabled).toBe(true);
  });
});
