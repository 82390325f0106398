import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";

export interface DialogSize {
  width: number;
  height: number;
}

// The drag's pointer released, cancelled or no longer captured by the box.
const pointerEndings = ["pointerup", "pointercancel", "lostpointercapture"] as const;

// Room left around a dialog box by its centring overlay (24 px on each side).
const viewportMargin = 48;

/** A chosen size fitted to the viewport and never below the minimum; an unchanged size is the same record. */
export function fitDialogSize(size: DialogSize, minimum: DialogSize, viewport: DialogSize): DialogSize {
  const width = Math.max(minimum.width, Math.min(size.width, viewport.width - viewportMargin));
  const height = Math.max(minimum.height, Math.min(size.height, viewport.height - viewportMargin));
  return width === size.width && height === size.height ? size : { width, height };
}

/** Gives a dialog box a bottom-right grip and a user-chosen size above a minimum, for the run. */
export function useResizableDialog(minWidth: number, minHeight: number, open: boolean) {
  const ref = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<DialogSize | null>(null);
  // The size last chosen, ahead of the render that shows it: a refit that changes nothing
  // then sets nothing, so the box is not drawn again.
  const latest = useRef<DialogSize | null>(null);
  const choose = useCallback((chosen: DialogSize) => {
    latest.current = chosen;
    setSize(chosen);
  }, []);
  const sized = size !== null;

  const fitToViewport = useCallback(() => {
    const chosen = latest.current;
    if (!chosen) return;
    const viewport = { width: window.innerWidth, height: window.innerHeight };
    const fitted = fitDialogSize(chosen, { width: minWidth, height: minHeight }, viewport);
    if (fitted !== chosen) choose(fitted);
  }, [minWidth, minHeight, choose]);

  useEffect(() => {
    if (open) fitToViewport();
  }, [open, fitToViewport]);

  // A window made smaller while the box is open must not push its header off the page.
  useEffect(() => {
    if (!open || !sized) return;
    window.addEventListener("resize", fitToViewport);
    return () => window.removeEventListener("resize", fitToViewport);
  }, [open, sized, fitToViewport]);

  // The drag in progress. Its release may never come (another window takes the focus, the
  // pointer is cancelled or loses its capture), so any of these ends it too: the box must
  // never follow a pointer that no longer drags.
  const endDrag = useRef<(() => void) | null>(null);
  // A dialog that closes or goes away ends its drag.
  useEffect(() => () => endDrag.current?.(), [open]);

  const onGripPointerDown = useCallback(
    (event: ReactPointerEvent) => {
      const box = ref.current;
      if (!box) return;
      event.preventDefault();
      event.stopPropagation();
      endDrag.current?.();
      const start = box.getBoundingClientRect();
      const { pointerId, clientX: pressX, clientY: pressY } = event;

      const onMove = (move: PointerEvent) => {
        if (move.pointerId !== pointerId) return;
        if (move.buttons === 0) return end();
        choose({
          width: Math.max(minWidth, start.width + move.clientX - pressX),
          height: Math.max(minHeight, start.height + move.clientY - pressY),
        });
      };
      const onPointerEnd = (ending: PointerEvent) => ending.pointerId === pointerId && end();
      const end = () => {
        endDrag.current = null;
        box.removeEventListener("pointermove", onMove);
        for (const type of pointerEndings) box.removeEventListener(type, onPointerEnd);
        window.removeEventListener("blur", end);
        if (box.hasPointerCapture(pointerId)) box.releasePointerCapture(pointerId);
      };

      box.setPointerCapture(pointerId);
      box.addEventListener("pointermove", onMove);
      for (const type of pointerEndings) box.addEventListener(type, onPointerEnd);
      window.addEventListener("blur", end);
      endDrag.current = end;
    },
    [minWidth, minHeight, choose],
  );

  return {
    ref,
    sized,
    style: size ?? undefined,
    onGripPointerDown,
  };
}
