// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, test, vi } from "vitest";
import { fitDialogSize, useResizableDialog } from "./useResizableDialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("fitting a chosen size to the viewport", () => {
  const minimum = { width: 640, height: 480 };
  test.each([
    {
      name: "900 px wide in an 800 px viewport comes back at 752",
      size: [900, 500],
      viewport: [800, 900],
      expected: [752, 500],
    },
    {
      name: "never below the minimum, even in a smaller viewport",
      size: [900, 900],
      viewport: [500, 400],
      expected: [640, 480],
    },
    { name: "a size that fits stays", size: [700, 500], viewport: [1200, 900], expected: [700, 500] },
  ])("$name", ({ size, viewport, expected }) => {
    const fitted = fitDialogSize({ width: size[0], height: size[1] }, minimum, {
      width: viewport[0],
      height: viewport[1],
    });
    expect([fitted.width, fitted.height]).toEqual(expected);
  });

  test("an unchanged size is the same record", () => {
    const size = { width: 700, height: 500 };
    expect(fitDialogSize(size, minimum, { width: 1200, height: 900 })).toBe(size);
  });
});

type Hook = ReturnType<typeof useResizableDialog>;

/** A dialog box of 700 × 500 with the hook, and the listeners the drag leaves on the box and the window. */
function mountBox() {
  const current: { hook?: Hook } = {};
  function Box({ open }: { open: boolean }) {
    current.hook = useResizableDialog(640, 480, open);
    return <div ref={current.hook.ref} style={current.hook.style} />;
  }
  const host = document.createElement("div");
  document.body.appendChild(host);
  const root = createRoot(host);
  act(() => root.render(<Box open />));
  const box = host.firstChild as HTMLDivElement;
  box.getBoundingClientRect = () => ({ width: 700, height: 500 }) as DOMRect;
  let captured: number | null = null;
  box.setPointerCapture = (id) => void (captured = id);
  box.hasPointerCapture = (id) => captured === id;
  box.releasePointerCapture = () => void (captured = null);

  // Every listener added to the box or the window since mounting and not removed again.
  const spies = [box, window].map((target) => ({
    add: vi.spyOn(target, "addEventListener"),
    remove: vi.spyOn(target, "removeEventListener"),
  }));
  const listening = () =>
    spies.flatMap(({ add, remove }) =>
      add.mock.calls
        .filter(
          ([type, listener]) =>
            !remove.mock.calls.some(([removed, handler]) => removed === type && handler === listener),
        )
        .map(([type]) => type),
    );
  return {
    hook: () => current.hook!,
    box,
    captured: () => captured,
    listening,
    show: (open: boolean) => act(() => root.render(<Box open={open} />)),
    unmount: () => {
      act(() => root.unmount());
      vi.restoreAllMocks();
    },
  };
}

const pointer = (type: string, x: number, y: number, { buttons = 1, pointerId = 1 } = {}) =>
  Object.assign(new MouseEvent(type, { clientX: x, clientY: y, buttons, bubbles: true, cancelable: true }), {
    pointerId,
  });

describe("useResizableDialog", () => {
  test("a grip drag sizes the box above its minimum, and reopening fits the size to the viewport", () => {
    const dialog = mountBox();
    const { box } = dialog;
    expect(dialog.hook().sized).toBe(false);

    act(() => dialog.hook().onGripPointerDown(pointer("pointerdown", 100, 100) as unknown as React.PointerEvent));
    act(() => void box.dispatchEvent(pointer("pointermove", 300.5, 0)));
    expect(dialog.hook().style).toEqual({ width: 900.5, height: 480 });
    act(() => void box.dispatchEvent(pointer("pointerup", 300, 0, { buttons: 0 })));
    act(() => void box.dispatchEvent(pointer("pointermove", 0, 0)));
    expect(dialog.hook().style).toEqual({ width: 900.5, height: 480 });

    Object.assign(window, { innerWidth: 800, innerHeight: 700 });
    dialog.show(false);
    dialog.show(true);
    expect(dialog.hook().sized).toBe(true);
    expect(dialog.hook().style).toEqual({ width: 752, height: 480 });
    dialog.unmount();
  });

  // Each way a drag can end without its release: afterwards the box no longer follows
  // a held pointer, and no listener of the drag is left.
  test.each<{ name: string; end: (box: HTMLDivElement) => void }>([
    { name: "the release", end: (box) => box.dispatchEvent(pointer("pointerup", 250, 150, { buttons: 0 })) },
    {
      name: "a cancelled pointer",
      end: (box) => box.dispatchEvent(pointer("pointercancel", 250, 150, { buttons: 0 })),
    },
    { name: "a lost capture", end: (box) => box.dispatchEvent(pointer("lostpointercapture", 250, 150)) },
    {
      name: "a move with no button held",
      end: (box) => box.dispatchEvent(pointer("pointermove", 400, 400, { buttons: 0 })),
    },
    { name: "the window losing the focus", end: () => window.dispatchEvent(new Event("blur")) },
  ])("$name ends the drag", ({ end }) => {
    const dialog = mountBox();
    const { box } = dialog;
    act(() => dialog.hook().onGripPointerDown(pointer("pointerdown", 100, 100) as unknown as React.PointerEvent));
    act(() => void box.dispatchEvent(pointer("pointermove", 250, 150)));
    expect(dialog.hook().style).toEqual({ width: 850, height: 550 });

    act(() => end(box));
    act(() => void box.dispatchEvent(pointer("pointermove", 500, 500)));
    expect(dialog.hook().style).toEqual({ width: 850, height: 550 });
    expect(dialog.captured()).toBeNull();
    expect(dialog.listening()).toEqual([]);
    dialog.unmount();
  });

  test("another pointer neither moves nor ends the drag; closing the dialog ends it", () => {
    const dialog = mountBox();
    const { box } = dialog;
    act(() => dialog.hook().onGripPointerDown(pointer("pointerdown", 100, 100) as unknown as React.PointerEvent));
    act(() => void box.dispatchEvent(pointer("pointermove", 500, 500, { pointerId: 2 })));
    act(() => void box.dispatchEvent(pointer("pointerup", 500, 500, { pointerId: 2, buttons: 0 })));
    expect(dialog.hook().sized).toBe(false);
    act(() => void box.dispatchEvent(pointer("pointermove", 250, 150)));
    expect(dialog.hook().style).toEqual({ width: 850, height: 550 });

    dialog.show(false);
    expect(dialog.listening()).toEqual([]);
    act(() => void box.dispatchEvent(pointer("pointermove", 500, 500)));
    expect(dialog.hook().style).toEqual({ width: 850, height: 550 });
    dialog.unmount();
  });
});
