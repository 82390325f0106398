import type { ReactNode } from "react";

/** One card of the General section, with its help text under the control. */
export function SettingCard({ children, help }: { children: ReactNode; help: string }) {
  return (
    <div className="rounded-md border border-edge bg-surface/60 p-3">
      {children}
      <p className="mt-1.5 text-[11px] leading-relaxed text-ink-faint">{help}</p>
    </div>
  );
}
