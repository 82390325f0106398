import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";

export interface DialogSize {
  width: number;
  height: number;
}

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

  useEffect(() => {
    if (!open) return;
    const viewport = { width: window.innerWidth, height: window.innerHeight };
    setSize((chosen) => chosen && fitDialogSize(chosen, { width: minWidth, height: minHeight }, viewport));
  }, [open, minWidth, minHeight]);

  const onGripPointerDown = useCallback(
    (event: ReactPointerEvent) => {
      const box = ref.current;
      if (!box) return;
      event.preventDefault();
      event.stopPropagation();
      const start = box.getBoundingClientRect();
      const pressX = event.clientX;
      const pressY = event.clientY;
      box.setPointerCapture(event.pointerId);

      const onMove = (move: PointerEvent) =>
        setSize({
          width: Math.max(minWidth, start.width + move.clientX - pressX),
          height: Math.max(minHeight, start.height + move.clientY - pressY),
        });
      const onRelease = (release: PointerEvent) => {
        if (box.hasPointerCapture(release.pointerId)) box.releasePointerCapture(release.pointerId);
        box.removeEventListener("pointermove", onMove);
        box.removeEventListener("pointerup", onRelease);
      };
      box.addEventListener("pointermove", onMove);
      box.addEventListener("pointerup", onRelease);
    },
    [minWidth, minHeight],
  );

  return {
    ref,
    sized: size !== null,
    style: size ?? undefined,
    onGripPointerDown,
  };
}
