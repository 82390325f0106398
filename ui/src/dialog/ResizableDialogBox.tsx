import type { CSSProperties, ReactNode } from "react";
import { useResizableDialog } from "../controls/useResizableDialog";
import { mergeClasses } from "../lib/classNames";
import { DialogResizeGrip } from "./DialogResizeGrip";
import { ModalBackdrop } from "./ModalBackdrop";

/**
 * A modal box on its backdrop that the user can resize by its corner grip, above a minimum;
 * until then it has `initialSize`. Nothing is drawn while closed, but the chosen size stays.
 */
export function ResizableDialogBox({
  label,
  open,
  minWidth,
  minHeight,
  initialSize,
  className = "",
  children,
}: {
  label: string;
  open: boolean;
  minWidth: number;
  minHeight: number;
  initialSize: CSSProperties;
  className?: string;
  children: ReactNode;
}) {
  const resizable = useResizableDialog(minWidth, minHeight, open);
  if (!open) return null;
  return (
    <ModalBackdrop level={50}>
      <div
        ref={resizable.ref}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        className={mergeClasses(
          "relative flex overflow-hidden rounded-lg border border-edge-strong bg-panel shadow-2xl",
          className,
        )}
        style={resizable.sized ? resizable.style : initialSize}
      >
        {children}
        <DialogResizeGrip onPointerDown={resizable.onGripPointerDown} />
      </div>
    </ModalBackdrop>
  );
}
