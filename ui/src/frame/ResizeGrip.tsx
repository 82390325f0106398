import { useEffect, type PointerEvent as ReactPointerEvent } from "react";
import { appWindow } from "../shell";
import { GripGlyph } from "../controls/GripGlyph";
import { GripDrag } from "./gripDrag";

let activeDrag: GripDrag | null = null;

function startDrag(grip: HTMLElement, press: { pointerId: number; clientX: number; clientY: number }): void {
  let captured = true;
  try {
    grip.setPointerCapture(press.pointerId);
  } catch {
    captured = false;
  }
  // Without capture the pointer may leave the grip; the window still sees it.
  const target: EventTarget = captured ? grip : window;
  const drag = new GripDrag(appWindow, window.devicePixelRatio || 1, { x: press.clientX, y: press.clientY }, () => {
    activeDrag = null;
    target.removeEventListener("pointermove", onMove as EventListener);
    target.removeEventListener("pointerup", onRelease as EventListener);
    target.removeEventListener("pointercancel", onRelease as EventListener);
    target.removeEventListener("lostpointercapture", onLost);
  });
  function onMove(event: PointerEvent) {
    if (event.pointerId !== press.pointerId) return;
    if (event.buttons === 0) onRelease(event);
    else drag.move(event.clientX, event.clientY);
  }
  function onRelease(event: PointerEvent) {
    if (event.pointerId !== press.pointerId) return;
    try {
      grip.releasePointerCapture(press.pointerId);
    } catch {
      // Not captured any more; nothing to give back.
    }
    drag.end();
  }
  function onLost() {
    drag.end();
  }
  target.addEventListener("pointermove", onMove as EventListener);
  target.addEventListener("pointerup", onRelease as EventListener);
  target.addEventListener("pointercancel", onRelease as EventListener);
  if (captured) target.addEventListener("lostpointercapture", onLost);
  activeDrag = drag;
}

// A press in the title bar zone held a moment and then moved onto the grip becomes a grip
// drag: the shell's own window move may have swallowed the grip's press.
const handOverZonePx = 48;
const handOverDelayMs = 250;

function installHandOver(): () => void {
  let pressedAt = 0;
  let pressedInZone = false;
  const onPress = (event: PointerEvent) => {
    pressedAt = Date.now();
    pressedInZone = event.clientY < handOverZonePx;
  };
  const onMove = (event: PointerEvent) => {
    if (activeDrag || event.buttons !== 1 || !pressedInZone || Date.now() - pressedAt < handOverDelayMs) return;
    const grip = event.target instanceof Element ? event.target.closest("[data-resize-grip]") : null;
    if (!grip) return;
    grip.dispatchEvent(
      new PointerEvent("pointerdown", {
        pointerId: event.pointerId,
        isPrimary: true,
        clientX: event.clientX,
        clientY: event.clientY,
        buttons: 1,
        bubbles: true,
      }),
    );
  };
  window.addEventListener("pointerdown", onPress, true);
  window.addEventListener("pointermove", onMove, true);
  return () => {
    window.removeEventListener("pointerdown", onPress, true);
    window.removeEventListener("pointermove", onMove, true);
  };
}

/** The bottom-right corner grip through which the user resizes the frameless window. */
export function ResizeGrip() {
  useEffect(() => {
    const removeHandOver = installHandOver();
    return () => {
      removeHandOver();
      activeDrag?.end();
    };
  }, []);

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    if (!event.isPrimary) return;
    startDrag(event.currentTarget, event);
  };

  return (
    <div
      data-resize-grip
      className="group fixed right-0 bottom-0 z-40 h-4 w-4 cursor-nwse-resize p-0.5"
      title="Drag to resize"
      onPointerDown={onPointerDown}
    >
      <GripGlyph />
    </div>
  );
}
