// Recordings in their binary form: a save carries only what changed since the core last
// wrote the trace's file, and a load comes back without any JSON text for its points.
import { invokeBinary } from "../shell";
import { errorText } from "./commands";
import { decodeColumns, encodeRecording, type OutgoingMessage, type PointColumns } from "./recordingWire";
import type { TraceData } from "./types";

/** A saved recording as it arrives: each key's points as number arrays. */
export interface LoadedRecording {
  data: Omit<TraceData, "buffers"> & { buffers: Record<string, PointColumns> };
  /** The series id the core keeps for each key, so the next save can continue them. */
  ids: Record<string, string>;
}

async function call(command: string, message: OutgoingMessage): Promise<ArrayBuffer> {
  try {
    return await invokeBinary(command, encodeRecording(message));
  } catch (reason) {
    throw errorText(reason);
  }
}

export const recordingApi = {
  /** True once the file holds the recording; false when the core needs it whole. */
  saveChange: async (traceId: string, change: OutgoingMessage): Promise<boolean> => {
    const reply = await call("save_recording", { ...change, head: { ...change.head, traceId } });
    return JSON.parse(new TextDecoder().decode(reply)) === true;
  },
  /** The saved recording, or null when the trace has none. */
  load: async (traceId: string): Promise<LoadedRecording | null> => {
    const reply = await call("load_recording", {
      head: { traceId, lastTs: null, refA: null, refB: null, series: [] },
      points: [],
    });
    if (reply.byteLength === 0) return null;
    const { head, columns } = decodeColumns(reply);
    const buffers: Record<string, PointColumns> = {};
    const ids: Record<string, string> = {};
    head.series.forEach(({ key, id }, i) => {
      buffers[key] = columns[i];
      ids[key] = id;
    });
    return { data: { lastTs: head.lastTs, refA: head.refA, refB: head.refB, buffers }, ids };
  },
};
