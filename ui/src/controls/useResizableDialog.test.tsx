// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, test } from "vitest";
import { fitDialogSize, useResizableDialog } from "./useResizableDialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("fitting a chosen size to the viewport", () => {
  const minimum = { width: 640, height: 480 };
  test.each([
    { name: "900 px wide in an 800 px viewport comes back at 752", size: [900, 500], viewport: [800, 900], expected: [752, 500] },
    { name: "never below the minimum, even in a smaller viewport", size: [900, 900], viewport: [500, 400], expected: [640, 480] },
    { name: "a size that fits stays", size: [700, 500], viewport: [1200, 900], expected: [700, 500] },
  ])("$name", ({ size, viewport, expected }) => {
    const fitted = fitDialogSize(
      { width: size[0], height: size[1] },
      minimum,
      { width: viewport[0], height: viewport[1] },
    );
    expect([fitted.width, fitted.height]).toEqual(expected);
  });

  test("an unchanged size is the same record", () => {
    const size = { width: 700, height: 500 };
    expect(fitDialogSize(size, minimum, { width: 1200, height: 900 })).toBe(size);
  });
});

describe("useResizableDialog", () => {
  test("a grip drag sizes the box above its minimum, and reopening fits the size to the viewport", () => {
    let hook!: ReturnType<typeof useResizableDialog>;
    function Box({ open }: { open: boolean }) {
      hook = useResizableDialog(640, 480, open);
      return <div ref={hook.ref} style={hook.style} />;
    }
    const host = document.createElement("div");
    document.body.appendChild(host);
    const root = createRoot(host);
    act(() => root.render(<Box open />));
    const box = host.firstChild as HTMLDivElement;
    box.getBoundingClientRect = () => ({ width: 700, height: 500 }) as DOMRect;
    box.setPointerCapture = () => {};
    box.hasPointerCapture = () => true;
    box.releasePointerCapture = () => {};
    expect(hook.sized).toBe(false);

    const pointer = (type: string, x: number, y: number) =>
      Object.assign(new MouseEvent(type, { clientX: x, clientY: y, bubbles: true, cancelable: true }), { pointerId: 1 });
    act(() => hook.onGripPointerDown(pointer("pointerdown", 100, 100) as unknown as React.PointerEvent));
    act(() => void box.dispatchEvent(pointer("pointermove", 300.5, 0)));
    expect(hook.style).toEqual({ width: 900.5, height: 480 });
    act(() => void box.dispatchEvent(pointer("pointerup", 300, 0)));
    act(() => void box.dispatchEvent(pointer("pointermove", 0, 0)));
    expect(hook.style).toEqual({ width: 900.5, height: 480 });

    Object.assign(window, { innerWidth: 800, innerHeight: 700 });
    act(() => root.render(<Box open={false} />));
    act(() => root.render(<Box open />));
    expect(hook.sized).toBe(true);
    expect(hook.style).toEqual({ width: 752, height: 480 });
    act(() => root.unmount());
  });
});
