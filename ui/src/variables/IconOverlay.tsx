import type { ReactNode } from "react";
import { mergeClasses } from "../lib/classNames";

/** Lays a small glyph over the left edge of the field it wraps; without a glyph, the field alone. */
export function IconOverlay({
  icon,
  children,
  className = "",
}: {
  icon?: ReactNode;
  children: ReactNode;
  className?: string;
}) {
  if (!icon) return <>{children}</>;
  return (
    <div className={mergeClasses("relative", className)}>
      <span className="pointer-events-none absolute top-1/2 left-2 -translate-y-1/2 text-ink-faint">{icon}</span>
      {children}
    </div>
  );
}
