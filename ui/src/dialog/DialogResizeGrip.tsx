import type { PointerEvent } from "react";

/** The 16 px grip in a modal box's bottom-right corner that resizes the box. */
export function DialogResizeGrip({ onPointerDown }: { onPointerDown: (event: PointerEvent) => void }) {
  return (
    <div
      className="absolute right-0 bottom-0 z-10 h-4 w-4 cursor-nwse-resize p-0.5 text-ink-ghost hover:text-ink-soft"
      title="Drag to resize"
      onPointerDown={onPointerDown}
    >
      <svg viewBox="0 0 10 10" className="h-full w-full" fill="none" stroke="currentColor" strokeWidth={1.5} strokeLinecap="round">
        <path d="M9 2 2 9M9 6.5 6.5 9" />
      </svg>
    </div>
  );
}
