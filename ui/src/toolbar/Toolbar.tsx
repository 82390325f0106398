import { useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { BroomIcon, DownloadIcon, PlayIcon, SearchIcon, StopIcon, UploadIcon } from "../controls/icons";
import { FindPanel } from "../find/FindPanel";
import { useCurrentTrace, useProjects } from "../stores/projects";
import { useSessions, type TraceSession } from "../stores/sessions";
import { useStreamControl } from "../stream/streamControl";
import { exportGraphData, importGraphData } from "../transfer/traceFileTransfer";
import { AlarmBadge } from "./AlarmBadge";
import { CursorReadout } from "./CursorReadout";
import { MeasureIcon } from "./ToolbarIcons";

const Separator = () => <span className="h-5 w-px bg-edge" />;

/** What the bar shows of a session; a batch changes none of it, so streaming does not redraw the bar. */
function shownOf(session: TraceSession | undefined) {
  if (!session) return undefined;
  const { measureMode, error, refA, refB, live, rateMs, follow } = session;
  return { measureMode, error, refA, refB, live, rateMs, follow };
}

/** The bar above the chart: files, measure mode, find, the cursors, alarms, live state and Start/Stop. */
export function Toolbar() {
  const project = useProjects((state) => state.current);
  const trace = useCurrentTrace();
  const session = useSessions(useShallow((state) => shownOf(trace ? state.sessions[trace.id] : undefined)));
  const streamControl = useStreamControl();
  const [findOpen, setFindOpen] = useState(false);

  if (!project) {
    return (
      <div className="flex h-12 shrink-0 items-center justify-end border-b border-edge px-4 text-xs text-ink-faint">
        Select or create a project to begin
      </div>
    );
  }

  const sessions = useSessions.getState();
  const live = session?.live ?? false;
  return (
    <>
      {/* Items never wrap. When the row runs short the error text gives way first, then the cursor clocks: both truncate. */}
      <div className="flex h-12 shrink-0 items-center gap-2 border-b border-edge px-4 whitespace-nowrap">
        {trace && (
          <>
            <button
              type="button"
              className="btn-ghost"
              aria-label="Import graph data"
              title="Import graph data (.trc)"
              onClick={() => void importGraphData(trace)}
            >
              <UploadIcon size={14} />
            </button>
            <button
              type="button"
              className="btn-ghost"
              aria-label="Export graph data"
              title="Export graph data (.trc)"
              onClick={() => void exportGraphData(trace)}
            >
              <DownloadIcon size={14} />
            </button>
          </>
        )}
        {session && trace && (
          <>
            <Separator />
            <button
              type="button"
              className={session.measureMode ? "btn-active" : "btn-ghost"}
              aria-label="Measure"
              title="Measure — click the chart to place two reference lines"
              onClick={() => sessions.setMeasureMode(trace.id, !session.measureMode)}
            >
              <MeasureIcon />
            </button>
            <button
              type="button"
              className={findOpen ? "btn-active" : "btn-ghost"}
              aria-label="Find events"
              title="Find events — search a signal for GT / EQ / LT a value"
              onClick={() => setFindOpen(!findOpen)}
            >
              <SearchIcon size={14} />
            </button>
            {/* Items shrink by this factor times their width: the error takes a whole shortage, up to its
                own width, before the clocks lose a fraction of a pixel. */}
            {session.error && (
              <span className="max-w-64 shrink-[10000] truncate text-xs text-rose-400" title={session.error}>
                {session.error}
              </span>
            )}
            <Separator />
            <CursorReadout refA={session.refA} refB={session.refB} />
            {(session.refA !== null || session.refB !== null) && (
              <button
                type="button"
                className="btn-ghost"
                aria-label="Clear references"
                title="Clear references"
                onClick={() => sessions.clearRefs(trace.id)}
              >
                <BroomIcon size={14} />
              </button>
            )}
          </>
        )}
        <div className="ml-auto flex items-center gap-2">
          {session && trace && <AlarmBadge traceId={trace.id} variables={trace.variables} />}
          {live && session && (
            <span className="flex items-center gap-1.5 text-xs text-emerald-400">
              <span className="h-2 w-2 animate-live-pulse rounded-full bg-emerald-400" />
              LIVE · {session.rateMs} ms
            </span>
          )}
          {live && !session?.follow && trace && (
            <button type="button" className="btn-ghost" onClick={() => sessions.setFollow(trace.id, true)}>
              Follow
            </button>
          )}
          <Separator />
          {live && trace ? (
            <button
              type="button"
              className="btn-stop"
              aria-label="Stop"
              title="Stop"
              onClick={() => void streamControl.stop(trace.id)}
            >
              <StopIcon size={12} />
              Stop
            </button>
          ) : (
            <button
              type="button"
              className="btn-start"
              aria-label="Start"
              title="Start"
              disabled={!trace}
              onClick={() => trace && void streamControl.start(project, trace)}
            >
              <PlayIcon size={12} />
              Start
            </button>
          )}
        </div>
      </div>
      {findOpen && session && trace && <FindPanel trace={trace} />}
    </>
  );
}
