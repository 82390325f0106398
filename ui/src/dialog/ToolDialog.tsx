import type { ReactNode } from "react";
import { DialogHeader } from "./DialogHeader";
import { ModalBackdrop } from "./ModalBackdrop";

/** A box drawn above the variables dialog: 70 % of the viewport high, at most 560 px. */
export function ToolDialog({
  title,
  maxWidth,
  onClose,
  children,
}: {
  title: string;
  maxWidth: number;
  onClose: () => void;
  children: ReactNode;
}) {
  return (
    <ModalBackdrop level={60}>
      <div
        role="dialog"
        aria-label={title}
        className="flex w-full flex-col overflow-hidden rounded-lg border border-edge-strong bg-panel shadow-2xl"
        style={{ height: "min(70vh, 560px)", maxWidth }}
      >
        <DialogHeader title={title} onClose={onClose} />
        {children}
      </div>
    </ModalBackdrop>
  );
}
