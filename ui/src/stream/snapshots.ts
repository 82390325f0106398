// Turning a trace's in-memory recording into what is saved or exported. Saves go to the
// core in the binary form and carry only what the trace's file lacks; the core keeps the
// recording it last wrote and writes the whole file each time.
import { commandApi } from "../api/commands";
import { recordingApi } from "../api/recordings";
import type { OutgoingMessage, PointColumns, SeriesHead } from "../api/recordingWire";
import type { Point, Trace, TraceData, TraceFile } from "../api/types";
import type { RecordedPoints } from "../stores/recording";
import { useSessions } from "../stores/sessions";

/**
 * The trace's recording as a `TraceData`, or null when there is nothing to save.
 * Points with a null value stay in memory (the chart shows them as gaps) but are
 * left out here: the core refuses a recording that holds one, and a single bad
 * sample must not make every later save fail.
 */
export function snapshotTrace(traceId: string): TraceData | null {
  const session = useSessions.getState().sessions[traceId];
  if (!session) return null;
  const buffers: Record<string, Point[]> = {};
  for (const [key, recorded] of Object.entries(session.retained)) {
    const points = recorded.finitePoints();
    if (points.length > 0) buffers[key] = points;
  }
  if (Object.keys(buffers).length === 0) return null;
  return { lastTs: session.lastTs, refA: session.refA, refB: session.refB, buffers };
}

/** What the core holds of one recorded series: its id there and the index after its newest point. */
interface HeldByCore {
  id: string;
  end: number;
}

const heldByCore = new WeakMap<RecordedPoints, HeldByCore>();
// Series ids differ between page loads and between series of one page.
const seriesIdPrefix = Math.random().toString(36).slice(2);
let seriesCount = 0;

function heldOf(points: RecordedPoints): HeldByCore {
  let held = heldByCore.get(points);
  if (!held) {
    held = { id: `${seriesIdPrefix}-${++seriesCount}`, end: -1 };
    heldByCore.set(points, held);
  }
  return held;
}

/** Marks the trace's recording as held by the core under the ids it gave at a load. */
export function markHeldByCore(traceId: string, ids: Record<string, string>): void {
  const session = useSessions.getState().sessions[traceId];
  for (const [key, points] of Object.entries(session?.retained ?? {})) {
    if (ids[key] !== undefined) heldByCore.set(points, { id: ids[key], end: points.end });
  }
}

interface RecordingChange {
  message: OutgoingMessage;
  /** Records what the core holds once it has saved the change. */
  commit(): void;
}

/**
 * What the core lacks of the trace's recording: per key the points it has not saved yet,
 * or all of them when `whole`; null when the recording holds no point.
 */
function recordingChange(traceId: string, whole: boolean): RecordingChange | null {
  const session = useSessions.getState().sessions[traceId];
  const recorded = Object.entries(session?.retained ?? {}).filter(([, points]) => points.length > 0);
  if (!session || recorded.length === 0) return null;
  const series: SeriesHead[] = [];
  const points: PointColumns[] = [];
  const ends = recorded.map(([key, recording]) => {
    const held = heldOf(recording);
    const from = whole || held.end < recording.start ? recording.start : held.end;
    // Encoded at once, before any further point arrives.
    const sent = recording.columnsFrom(from);
    series.push({ key, id: held.id, start: recording.start, from, count: sent.times.length });
    points.push(sent);
    return { held, end: recording.end };
  });
  return {
    message: { head: { lastTs: session.lastTs, refA: session.refA, refB: session.refB, series }, points },
    commit: () => ends.forEach(({ held, end }) => (held.end = end)),
  };
}

async function saveRecording(traceId: string): Promise<void> {
  try {
    for (const whole of [false, true]) {
      const change = recordingChange(traceId, whole);
      if (!change) return;
      if (await recordingApi.saveChange(traceId, change.message)) return change.commit();
    }
    throw new Error("the core refused the whole recording");
  } catch (error) {
    console.warn("failed to save trace data", error);
  }
}

// One save per trace at a time: each continues what the previous one left with the core.
const savesInFlight = new Map<string, Promise<void>>();

/** Sends the trace's recording to the core: only what its file lacks. Always resolves. */
export function saveSnapshot(traceId: string): Promise<void> {
  const save = (savesInFlight.get(traceId) ?? Promise.resolve()).then(() => saveRecording(traceId));
  savesInFlight.set(traceId, save);
  void save.then(() => {
    if (savesInFlight.get(traceId) === save) savesInFlight.delete(traceId);
  });
  return save;
}

export async function saveAllSnapshots(): Promise<void> {
  await Promise.all(Object.keys(useSessions.getState().sessions).map(saveSnapshot));
}

/** The export of a trace: its in-memory recording, else the saved one; null when it has neither. */
export async function buildTraceFile(trace: Trace): Promise<TraceFile | null> {
  const data = snapshotTrace(trace.id) ?? (await commandApi.loadTraceData(trace.id));
  if (!data) return null;
  return { version: 1, name: trace.name, exportedAt: Date.now(), variables: trace.variables, data };
}
