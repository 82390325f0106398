import { useShallow } from "zustand/react/shallow";
import type { Variable } from "../api/types";
import type { PointSeries } from "../stores/recording";
import { useSessions } from "../stores/sessions";
import { alarmsOf, alarmTitle } from "./alarms";
import { AlertIcon } from "./ToolbarIcons";

const tones = {
  crit: "border-rose-400/50 bg-rose-400/10 text-rose-300",
  warn: "border-amber-400/50 bg-amber-400/10 text-amber-300",
};

const noBuffers: Record<string, PointSeries> = {};

/** What the badge shows, compared field by field: a batch that leaves it as it is does not redraw it. */
function badgeOf(variables: Variable[], buffers: Record<string, PointSeries>) {
  const alarms = alarmsOf(variables, buffers);
  return { count: alarms.length, critical: alarms.some((alarm) => alarm.level === "crit"), title: alarmTitle(alarms) };
}

/** The number of visible variables at a level, rose when any is critical; nothing without alarms. */
export function AlarmBadge({ traceId, variables }: { traceId: string; variables: Variable[] }) {
  const { count, critical, title } = useSessions(
    useShallow((state) => badgeOf(variables, state.sessions[traceId]?.buffers ?? noBuffers)),
  );
  if (count === 0) return null;
  return (
    <span
      className={`flex items-center gap-1 rounded border px-1.5 py-0.5 text-xs font-bold ${critical ? tones.crit : tones.warn}`}
      title={title}
      data-testid="alarm-badge"
    >
      <AlertIcon />
      {count}
    </span>
  );
}
