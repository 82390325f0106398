// Starts and stops a trace's stream and routes its messages into the
// sessions store and the stream log.
import { commandApi, errorText } from "../api/commands";
import type { DataEvent, Project, Trace } from "../api/types";
import { useSessions } from "../stores/sessions";
import { useStreamLog } from "../stores/streamLog";
import { saveSnapshot } from "./snapshots";
import { sourceRateMs, sourceWindowSecs } from "./sourceTiming";

// The number of the latest stream started for each trace. Messages of an older
// stream (say, its late "stopped" after a restart) must not touch the new one.
const latestStream = new Map<string, number>();
let streamCounter = 0;

function applyMessage(trace: Trace, message: DataEvent): void {
  const sessions = useSessions.getState();
  const traceId = trace.id;
  const variables = sessions.sessions[traceId]?.variables ?? [];
  switch (message.event) {
    case "metadata":
      sessions.setSession(traceId, message.variables, sourceRateMs(trace.source), sourceWindowSecs(trace.source));
      break;
    case "batch":
      sessions.appendBatch(traceId, message);
      break;
    case "stopped":
      sessions.setLive(traceId, false);
      break;
    case "error":
      sessions.setError(traceId, message.message);
      break;
  }
  useStreamLog.getState().push(traceId, message, variables);
}

export async function startStream(project: Project, trace: Trace): Promise<void> {
  const stream = ++streamCounter;
  latestStream.set(trace.id, stream);
  const isLatest = () => latestStream.get(trace.id) === stream;
  const onMessage = (message: DataEvent) => {
    if (!isLatest()) return;
    // A throwing handler would hold back every later message of the stream.
    try {
      applyMessage(trace, message);
    } catch (error) {
      console.warn("stream message not applied", error);
    }
  };
  try {
    await commandApi.startStream(project.id, trace.id, onMessage);
  } catch (reason) {
    if (isLatest()) useSessions.getState().setError(trace.id, errorText(reason));
  }
}

export async function stopStream(traceId: string): Promise<void> {
  try {
    await commandApi.stopStream(traceId);
  } catch {
    // The session is set not live and saved whether or not the core still knew the stream.
  }
  useSessions.getState().setLive(traceId, false);
  void saveSnapshot(traceId);
}

/**
 * Stops the trace's stream for a recording that replaces its own: the messages still on
 * their way belong to the replaced recording and are dropped, and nothing is saved.
 */
export async function abandonStream(traceId: string): Promise<void> {
  latestStream.delete(traceId);
  await commandApi.stopStream(traceId).catch(() => {});
}

export const streamControl = { start: startStream, stop: stopStream };

/** Start and stop, the same functions on every render. */
export function useStreamControl(): typeof streamControl {
  return streamControl;
}
