import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { GripDrag, type WindowSizing } from "./gripDrag";

function fakeWindow(maximized: boolean, inner = { width: 1300, height: 800 }) {
  const calls: string[] = [];
  const window: WindowSizing = {
    isMaximized: async () => maximized,
    unmaximize: async () => void calls.push("unmaximize"),
    setResizable: async (on) => void calls.push(`resizable ${on}`),
    innerSize: async () => inner,
    setSize: async (width, height) => void calls.push(`size ${width}x${height}`),
  };
  return { window, calls };
}

const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("a grip drag", () => {
  test("makes the window resizable only for the drag, and sizes from the press by the pointer's movement", async () => {
    const { window, calls } = fakeWindow(false);
    const drag = new GripDrag(window, 1, { x: 500, y: 400 }, () => {});
    drag.move(510, 420);
    drag.move(600, 600); // dropped: the preparation is still running
    await settle();
    drag.move(520.5, 399.5);
    drag.end();
    await settle();
    expect(calls).toEqual(["resizable true", "size 1310x820", "size 1321x800", "resizable false"]);
  });

  test("stops at 1100 x 640 logical pixels, which is twice that in physical pixels at ratio 2", async () => {
    const { window, calls } = fakeWindow(false, { width: 2400, height: 1400 });
    const drag = new GripDrag(window, 2, { x: 500, y: 400 }, () => {});
    drag.move(510, 400);
    await settle();
    drag.move(0, 0);
    expect(calls).toEqual(["resizable true", "size 2420x1400", "size 2200x1280"]);
  });

  test("a maximised window is restored first and resized from its restored size after 200 ms", async () => {
    const { window, calls } = fakeWindow(true);
    const drag = new GripDrag(window, 1, { x: 0, y: 0 }, () => {});
    drag.move(10, 10);
    await settle();
    expect(calls).toEqual(["unmaximize"]);
    await vi.advanceTimersByTimeAsync(200);
    expect(calls).toEqual(["unmaximize", "resizable true", "size 1310x810"]);
  });

  test("a release during the 200 ms wait leaves the window restored, not resizable and unchanged", async () => {
    const { window, calls } = fakeWindow(true);
    let ended = 0;
    const drag = new GripDrag(window, 1, { x: 0, y: 0 }, () => ended++);
    drag.move(10, 10);
    await settle();
    drag.end();
    drag.end();
    await vi.advanceTimersByTimeAsync(200);
    expect(calls).toEqual(["unmaximize"]);
    expect(ended).toBe(1);
  });

  test("a failed preparation ends the drag and takes the resizable flag back", async () => {
    const { window, calls } = fakeWindow(false);
    window.innerSize = () => Promise.reject("no window");
    const drag = new GripDrag(window, 1, { x: 0, y: 0 }, () => {});
    drag.move(10, 10);
    await settle();
    expect(drag.isEnded).toBe(true);
    expect(calls).toEqual(["resizable true", "resizable false"]);
  });
});
