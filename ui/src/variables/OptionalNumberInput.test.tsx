// @vitest-environment jsdom
import { act, useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { mountPerTest } from "../testing/mountPerTest";
import { OptionalNumberInput } from "./OptionalNumberInput";

const view = mountPerTest();
const input = () => view.host().querySelector("input")!;

async function type(text: string) {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input(), text);
    input().dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** The field over a stored value that each of its saves replaces at once. */
function storing(initial: number | null) {
  const onCommit = vi.fn(async (_value: number | null) => true);
  function Stored() {
    const [value, setValue] = useState(initial);
    return (
      <OptionalNumberInput
        value={value}
        onCommit={(next) => {
          setValue(next);
          return onCommit(next);
        }}
      />
    );
  }
  view.render(<Stored />);
  return onCommit;
}

describe("OptionalNumberInput", () => {
  it("writes each entry that differs from the one before, not one that reads the same", async () => {
    const onCommit = storing(null);
    await type("8");
    await type("80");
    await type("80.");
    expect(onCommit.mock.calls).toEqual([[8], [80]]);
    expect(input().value).toBe("80.");
  });

  it("keeps text that is no number on screen while it stores none", async () => {
    const onCommit = storing(70);
    await type("-");
    expect(onCommit).toHaveBeenLastCalledWith(null);
    expect(input().value).toBe("-");
    await type("-5");
    expect(onCommit).toHaveBeenLastCalledWith(-5);
  });

  it("shows a stored value that someone else wrote, also when it arrived while its own save was outstanding", async () => {
    let answer = (_saved: boolean) => {};
    const onCommit = vi.fn(() => new Promise<boolean>((resolve) => (answer = resolve)));
    view.render(<OptionalNumberInput value={1} onCommit={onCommit} />);
    await type("2");
    await act(async () => view.render(<OptionalNumberInput value={9} onCommit={onCommit} />));
    expect(input().value).toBe("2");
    await act(async () => answer(true));
    expect(input().value).toBe("9");
  });
});
