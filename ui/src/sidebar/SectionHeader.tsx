import type { ReactNode } from "react";
import { ChevronIcon } from "../controls/icons";

/** A sidebar section's header: the fold button with its label, and the section's own buttons on the right. */
export function SectionHeader({
  label,
  open,
  onToggle,
  children,
}: {
  label: string;
  open: boolean;
  onToggle: () => void;
  children?: ReactNode;
}) {
  return (
    <div className="flex items-center justify-between gap-2 px-3 py-2">
      <button
        type="button"
        className="flex items-center gap-1.5 text-[11px] font-semibold tracking-wider text-ink-dim uppercase hover:text-ink"
        aria-expanded={open}
        onClick={onToggle}
      >
        <ChevronIcon open={open} />
        {label}
      </button>
      {children}
    </div>
  );
}
