// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { mountPerTest } from "../testing/mountPerTest";
import { OptionalNumberInput } from "./OptionalNumberInput";

const view = mountPerTest();
const input = () => view.host().querySelector("input")!;

function type(text: string) {
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setValue.call(input(), text);
    input().dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("OptionalNumberInput", () => {
  it("keeps the typed text while the saves of earlier keystrokes answer one after another", () => {
    const onCommit = vi.fn();
    const show = (value: number | null) => view.render(<OptionalNumberInput value={value} onCommit={onCommit} />);
    show(null);
    type("8");
    type("80");
    type("80.");
    // Each change is compared with the stored value, which the saves have not changed yet.
    expect(onCommit.mock.calls).toEqual([[8], [80], [80]]);
    show(8);
    expect(input().value).toBe("80.");
    show(80);
    expect(input().value).toBe("80.");
  });

  it("keeps text that is no number on screen while it stores none", () => {
    const onCommit = vi.fn();
    view.render(<OptionalNumberInput value={70} onCommit={onCommit} />);
    type("-");
    expect(onCommit).toHaveBeenLastCalledWith(null);
    view.render(<OptionalNumberInput value={null} onCommit={onCommit} />);
    expect(input().value).toBe("-");
    type("-5");
    expect(onCommit).toHaveBeenLastCalledWith(-5);
  });

  it("shows a stored value that someone else wrote", () => {
    const onCommit = vi.fn();
    view.render(<OptionalNumberInput value={1} onCommit={onCommit} />);
    type("2");
    view.render(<OptionalNumberInput value={9} onCommit={onCommit} />);
    expect(input().value).toBe("9");
  });
});
