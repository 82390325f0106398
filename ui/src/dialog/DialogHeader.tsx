import type { ReactNode } from "react";
import { CloseIcon } from "../controls/icons";
import { IconButton } from "./IconButton";

/** The title row of a modal box with its close button. */
export function DialogHeader({
  title,
  children,
  onClose,
}: {
  title: string;
  children?: ReactNode;
  onClose: () => void;
}) {
  return (
    <div className="flex items-center gap-3 border-b border-edge px-4 py-2.5">
      <h2 className="shrink-0 text-sm font-semibold text-ink-bright">{title}</h2>
      {children}
      <IconButton className="btn-ghost ml-auto !p-1.5" title="Close" onClick={onClose}>
        <CloseIcon />
      </IconButton>
    </div>
  );
}
