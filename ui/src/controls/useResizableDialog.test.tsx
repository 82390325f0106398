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

/**
 * A dialog box of 700 × 500 with the hook, how often it has rendered, and the listeners the
 * drag leaves on the box and the window.
 */
function mountBox() {
  const current: { hook?: Hook; renders: number } = { renders: 0 };
  function Box({ open }: { open: boolean }) {
    current.renders += 1;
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
  // Each removal takes back one addition of the same listener: one may be added again later.
  const listening = () =>
    spies.flatMap(({ add, remove }) => {
      const left = [...add.mock.calls];
      for (const [removed, handler] of remove.mock.calls) {
        const index = left.findIndex(([type, listener]) => type === removed && listener === handler);
        if (index >= 0) left.splice(index, 1);
      }
      return left.map(([type]) => type);
    });
  return {
    hook: () => current.hook!,
    renders: () => current.renders,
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
    // What stays is the open, sized box's refit on a window resize.
    expect(dialog.listening()).toEqual(["resize"]);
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

const setViewport = ([width, height]: number[]) => Object.assign(window, { innerWidth: width, innerHeight: height });

type Step = { viewport: number[] } | { open: boolean };

describe("a chosen size follows the viewport while the dialog is open", () => {
  // Each case starts in a 1920 × 1080 viewport, the open box dragged to 1200 × 900 unless `drag`
  // is false; after each step the box has `size` (none while unsized), a viewport change has
  // redrawn it `renders` times, and the window's resize is listened to only while the box is
  // open and sized.
  test.each<{ name: string; drag?: boolean; steps: (Step & { size?: number[]; renders?: number })[] }>([
    {
      name: "a smaller viewport refits width and height",
      steps: [{ viewport: [1100, 640], size: [1052, 592], renders: 1 }],
    },
    {
      name: "a viewport grown back leaves the refit size as it is",
      steps: [
        { viewport: [1100, 640], size: [1052, 592], renders: 1 },
        { viewport: [1920, 1080], size: [1052, 592], renders: 0 },
      ],
    },
    {
      name: "a size that still fits is kept without a redraw",
      steps: [{ viewport: [1300, 1000], size: [1200, 900], renders: 0 }],
    },
    {
      name: "without a chosen size nothing is set",
      drag: false,
      steps: [{ viewport: [1100, 640], renders: 0 }],
    },
    {
      name: "a closed dialog is refit only when it opens",
      steps: [
        { open: false, size: [1200, 900] },
        { viewport: [1100, 640], size: [1200, 900], renders: 0 },
        { open: true, size: [1052, 592] },
      ],
    },
  ])("$name", ({ drag = true, steps }) => {
    setViewport([1920, 1080]);
    const dialog = mountBox();
    if (drag) {
      act(() => dialog.hook().onGripPointerDown(pointer("pointerdown", 100, 100) as unknown as React.PointerEvent));
      act(() => void dialog.box.dispatchEvent(pointer("pointermove", 600, 500)));
      act(() => void dialog.box.dispatchEvent(pointer("pointerup", 600, 500, { buttons: 0 })));
    }
    let open = true;
    for (const step of steps) {
      const before = dialog.renders();
      if ("open" in step) {
        open = step.open;
        dialog.show(open);
      } else {
        setViewport(step.viewport);
        act(() => void window.dispatchEvent(new Event("resize")));
        expect(dialog.renders() - before).toBe(step.renders);
      }
      const { size } = step;
      expect(dialog.hook().style).toEqual(size && { width: size[0], height: size[1] });
      expect(dialog.listening()).toEqual(open && size ? ["resize"] : []);
    }
    dialog.show(false);
    expect(dialog.listening()).toEqual([]);
    dialog.unmount();
  });
});
