// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { Dropdown, type DropdownOption } from "./Dropdown";
import { placeList, scrollToShow } from "./dropdownPlacement";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const button = (top: number) => ({ top, bottom: top + 26, left: 40, width: 120 });

describe("list placement", () => {
  test.each([
    { name: "three options fit below", count: 3, top: 100, expected: 130 },
    // 250 px would not fit under a button ending at 526 in 768 px; the 234 px estimate does.
    { name: "ten options are estimated at 234 px", count: 10, top: 500, expected: 530 },
    { name: "forty options near the bottom open above", count: 40, top: 510, expected: 510 - 234 - 4 },
    // 526 + 82 + 8 = 616 just fits a 616 px viewport; one pixel more does not.
    { name: "exactly enough room stays below", count: 3, top: 500, viewport: 616, expected: 530 },
    { name: "one pixel short opens above", count: 3, top: 501, viewport: 616, expected: 501 - 82 - 4 },
  ])("$name", ({ count, top, viewport = 768, expected }) => {
    expect(placeList(button(top), count, { width: 1100, height: viewport })).toMatchObject({ top: expected, left: 40 });
  });

  test.each([
    { name: "grows up to the viewport's right edge, 8 px short of it", viewport: 1100, maxWidth: 1100 - 40 - 8 },
    { name: "is never narrower than its button", viewport: 100, maxWidth: 120 },
  ])("the list $name", ({ viewport, maxWidth }) => {
    expect(placeList(button(100), 3, { width: viewport, height: 768 })).toMatchObject({
      left: 40,
      minWidth: 120,
      maxWidth,
    });
  });

  test.each([
    { row: 48, scrollTop: 0, expected: 0, name: "a visible row does not scroll" },
    { row: 240, scrollTop: 0, expected: 240 + 24 - 216, name: "a row below scrolls just enough" },
    { row: 24, scrollTop: 100, expected: 24, name: "a row above scrolls up to its top" },
  ])("$name", ({ row, scrollTop, expected }) => {
    expect(scrollToShow({ top: row, height: 24 }, { scrollTop, height: 216 })).toBe(expected);
  });
});

const options: DropdownOption<string>[] = [
  { value: "a", label: "Alpha" },
  { value: "b", label: "Beta" },
  { value: "c", label: "Gamma" },
];

let root: Root;
let host: HTMLDivElement;
let scroller: HTMLDivElement;
let chosen: string[];
let now = 1000;

function show(value: string, extra: { disabled?: boolean } = {}) {
  act(() =>
    root.render(
      <div>
        <Dropdown value={value} onValue={(v) => chosen.push(v)} options={options} title="Pick" {...extra} />
      </div>,
    ),
  );
}

const theButton = () => host.querySelector("button") as HTMLButtonElement;
const list = () => document.body.querySelector('[role="listbox"]');
const rows = () => [...document.body.querySelectorAll('[role="option"]')] as HTMLElement[];
const highlighted = () => rows().findIndex((row) => row.className.includes("bg-edge"));
const press = (key: string) =>
  act(() => void theButton().dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true })));
const click = (element: Element) => act(() => void (element as HTMLElement).click());
const scroll = (target: EventTarget) => act(() => void target.dispatchEvent(new Event("scroll")));

beforeEach(() => {
  chosen = [];
  now = 1000;
  vi.spyOn(performance, "now").mockImplementation(() => now);
  scroller = document.createElement("div");
  host = document.createElement("div");
  scroller.appendChild(host);
  document.body.appendChild(scroller);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  scroller.remove();
  vi.restoreAllMocks();
});

describe("Dropdown", () => {
  test("shows the chosen label, or nothing when the value matches no option and then highlights the first", () => {
    show("b");
    expect(theButton().textContent).toBe("Beta");
    expect(theButton().title).toBe("Pick");
    show("zzz");
    expect(theButton().textContent).toBe("");
    click(theButton());
    expect(highlighted()).toBe(0);
    expect(rows().filter((row) => row.querySelector("svg"))).toHaveLength(0);
  });

  test("the list lives on the page body above dialogs, with a check mark on the current value", () => {
    show("c");
    click(theButton());
    expect(list()?.parentElement).toBe(document.body);
    expect(list()?.className).toContain("z-[60]");
    expect(highlighted()).toBe(2);
    expect(rows()[2].querySelector("svg")).not.toBeNull();
  });

  test("keys open, move within the bounds, choose and close", () => {
    show("a");
    press("ArrowDown");
    expect(list()).not.toBeNull();
    press("ArrowUp");
    expect(highlighted()).toBe(0);
    press("ArrowDown");
    press("ArrowDown");
    press("ArrowDown");
    expect(highlighted()).toBe(2);
    press("Enter");
    expect(chosen).toEqual(["c"]);
    expect(list()).toBeNull();
    press(" ");
    press("Escape");
    expect(list()).toBeNull();
    expect(chosen).toEqual(["c"]);
  });

  test("a disabled dropdown does not open by key", () => {
    show("a", { disabled: true });
    press("Enter");
    expect(list()).toBeNull();
  });

  test("a click on a row chooses it, also when it is the current value; a click on the button closes without a choice", () => {
    show("b");
    click(theButton());
    click(rows()[1]);
    expect(chosen).toEqual(["b"]);
    click(theButton());
    click(theButton());
    expect(list()).toBeNull();
    expect(chosen).toEqual(["b"]);
  });

  test("a press outside or Escape anywhere closes", () => {
    show("a");
    click(theButton());
    act(() => void document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(list()).toBeNull();
    click(theButton());
    act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(list()).toBeNull();
  });

  test("scrolls: inside the list or beside the button never close; the button's container only after 250 ms", () => {
    show("a");
    click(theButton());
    now += 300;
    scroll(list()!);
    expect(list()).not.toBeNull();
    const beside = document.body.appendChild(document.createElement("div"));
    scroll(beside);
    beside.remove();
    expect(list()).not.toBeNull();

    click(theButton());
    click(theButton());
    now += 249;
    scroll(scroller);
    expect(list()).not.toBeNull();
    now += 1;
    scroll(scroller);
    expect(list()).toBeNull();
  });

  test("a window resize closes once 250 ms have passed", () => {
    show("a");
    click(theButton());
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(list()).not.toBeNull();
    now += 250;
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(list()).toBeNull();
  });
});
