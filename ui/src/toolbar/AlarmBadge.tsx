import type { Point, Variable } from "../api/types";
import { alarmsOf, alarmTitle } from "./alarms";
import { AlertIcon } from "./ToolbarIcons";

const tones = {
  crit: "border-rose-400/50 bg-rose-400/10 text-rose-300",
  warn: "border-amber-400/50 bg-amber-400/10 text-amber-300",
};

/** The number of visible variables at a level, rose when any is critical; nothing without alarms. */
export function AlarmBadge({ variables, buffers }: { variables: Variable[]; buffers: Record<string, Point[]> }) {
  const alarms = alarmsOf(variables, buffers);
  if (alarms.length === 0) return null;
  const tone = alarms.some((alarm) => alarm.level === "crit") ? tones.crit : tones.warn;
  return (
    <span
      className={`flex items-center gap-1 rounded border px-1.5 py-0.5 text-xs font-bold ${tone}`}
      title={alarmTitle(alarms)}
      data-testid="alarm-badge"
    >
      <AlertIcon />
      {alarms.length}
    </span>
  );
}
