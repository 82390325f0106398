// Turning a trace's in-memory recording into what is saved or exported.
import { commandApi } from "../api/commands";
import type { Point, Trace, TraceData, TraceFile } from "../api/types";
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

export async function saveSnapshot(traceId: string): Promise<void> {
  const snapshot = snapshotTrace(traceId);
  if (!snapshot) return;
  try {
    await commandApi.saveTraceData(traceId, snapshot);
  } catch (error) {
    console.warn("failed to save trace data", error);
  }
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
