// Recordings in their binary form: a save carries only what changed since the core last
// wrote the trace's file, and a load comes back without any JSON text for its points.
import { invokeBinary, invokeBinaryStreamed } from "../shell";
import { errorText } from "./commands";
import { RecordingDecoder, encodeRecording, type WireMessage } from "./recordingWire";
import type { TraceData } from "./types";

export interface LoadedRecording {
  data: TraceData;
  /** The series id the core keeps for each key, so the next save can continue them. */
  ids: Record<string, string>;
}

const loadRequest = (traceId: string) =>
  encodeRecording({ head: { traceId, lastTs: null, refA: null, refB: null, series: [] }, points: [] });

async function call<T>(run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (reason) {
    throw errorText(reason);
  }
}

export const recordingApi = {
  /** True once the file holds the recording; false when the core needs it whole. */
  saveChange: async (traceId: string, change: WireMessage): Promise<boolean> => {
    const message = { ...change, head: { ...change.head, traceId } };
    const reply = await call(() => invokeBinary("save_recording", encodeRecording(message)));
    return JSON.parse(new TextDecoder().decode(reply)) === true;
  },
  /** The saved recording, or null when the trace has none; decoded while it arrives. */
  load: async (traceId: string): Promise<LoadedRecording | null> => {
    const decoder = new RecordingDecoder();
    await call(() => invokeBinaryStreamed("load_recording", loadRequest(traceId), (piece) => decoder.push(piece)));
    if (decoder.received === 0) return null;
    const { head, points } = decoder.finish();
    const buffers: TraceData["buffers"] = {};
    const ids: Record<string, string> = {};
    head.series.forEach(({ key, id }, i) => {
      buffers[key] = points[i];
      ids[key] = id;
    });
    return { data: { lastTs: head.lastTs, refA: head.refA, refB: head.refB, buffers }, ids };
  },
};
