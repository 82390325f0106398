import type { PointerEvent } from "react";
import { GripGlyph } from "../controls/GripGlyph";

/** The 16 px grip in a modal box's bottom-right corner that resizes the box. */
export function DialogResizeGrip({ onPointerDown }: { onPointerDown: (event: PointerEvent) => void }) {
  return (
    <div
      className="group absolute right-0 bottom-0 z-10 h-4 w-4 cursor-nwse-resize p-0.5"
      title="Drag to resize"
      onPointerDown={onPointerDown}
    >
      <GripGlyph />
    </div>
  );
}
