import type { MouseEvent, ReactNode } from "react";

interface IconButtonProps {
  /** Shown on hover and read out as the button's name. */
  title: string;
  className: string;
  onClick: (event: MouseEvent<HTMLButtonElement>) => void;
  disabled?: boolean;
  children: ReactNode;
}

/** A button that shows only a glyph; its title names it. */
export function IconButton({ title, className, onClick, disabled, children }: IconButtonProps) {
  return (
    <button type="button" className={className} title={title} aria-label={title} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}
