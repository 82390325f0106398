import type { ReactNode } from "react";

/**
 * The dark layer over the whole window that holds a modal box, 24 px free around it.
 * A press on it does nothing: modal boxes close only through their own buttons.
 */
export function ModalBackdrop({ level, children }: { level: 50 | 60; children: ReactNode }) {
  const stacking = level === 60 ? "z-60" : "z-50";
  return <div className={`fixed inset-0 ${stacking} flex items-center justify-center bg-black/60 p-6`}>{children}</div>;
}
