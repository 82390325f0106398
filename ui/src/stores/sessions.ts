// In-memory state of every trace that was streamed, restored or imported:
// the moving window the chart draws and the recording that is saved.
import { create } from "zustand";
import type { PointColumns } from "../api/recordingWire";
import type { DataBatch, Point, TraceData, VariableMeta } from "../api/types";
import { RecordedPoints, type PointSeries } from "./recording";

export const maxRetainedPoints = 100_000;

export type SessionVariable = VariableMeta;

export type FindOp = "gt" | "eq" | "lt";

export interface FindResult {
  variableId: string;
  op: FindOp;
  value: number;
  events: Point[];
  total: number;
}

export interface JumpRequest {
  ts: number;
  n: number;
}

export interface TraceSession {
  live: boolean;
  error: string | null;
  rateMs: number;
  windowMs: number;
  variables: SessionVariable[];
  /** What the chart shows: the moving window of a stream, the whole of a restored recording. */
  buffers: Record<string, PointSeries>;
  retained: Record<string, RecordedPoints>;
  refA: number | null;
  refB: number | null;
  measureMode: boolean;
  follow: boolean;
  lastTs: number | null;
  find: FindResult | null;
  jump: JumpRequest | null;
}

export const sessionDefaults: Readonly<TraceSession> = Object.freeze({
  live: false,
  error: null,
  rateMs: 100,
  windowMs: 60_000,
  variables: [],
  buffers: {},
  retained: {},
  refA: null,
  refB: null,
  measureMode: false,
  follow: true,
  lastTs: null,
  find: null,
  jump: null,
});

/** A recording to restore: its points as arrays (an import) or as the number arrays a load brings. */
export interface RestoredRecording extends Omit<TraceData, "buffers"> {
  buffers: Record<string, Point[] | PointColumns>;
}

interface SessionsActions {
  setSession: (traceId: string, variables: VariableMeta[], rateMs: number, windowSecs: number) => void;
  restoreSession: (
    traceId: string,
    variables: SessionVariable[],
    rateMs: number,
    windowMs: number,
    data: RestoredRecording,
  ) => void;
  appendBatch: (traceId: string, batch: DataBatch) => void;
  setLive: (traceId: string, live: boolean) => void;
  setError: (traceId: string, message: string) => void;
  moveNearestRef: (traceId: string, ts: number) => void;
  clearRefs: (traceId: string) => void;
  setMeasureMode: (traceId: string, on: boolean) => void;
  setFollow: (traceId: string, on: boolean) => void;
  setFind: (traceId: string, find: FindResult | null) => void;
  jumpTo: (traceId: string, ts: number) => void;
  dropSession: (traceId: string) => void;
}

export interface SessionsState extends SessionsActions {
  sessions: Record<string, TraceSession>;
}

type SessionChange = (session: TraceSession) => Partial<TraceSession>;

/** Whether applying `change` leaves every field as it is. */
function changesNothing(session: TraceSession, change: Partial<TraceSession>): boolean {
  return (Object.keys(change) as (keyof TraceSession)[]).every((key) => Object.is(session[key], change[key]));
}

/**
 * The state after changing one session; the very same state object when nothing
 * changed, so no subscriber is notified. `createMissing` starts a missing session
 * from the defaults; otherwise a missing session stays missing.
 */
function withSession(
  state: SessionsState,
  traceId: string,
  createMissing: boolean,
  change: SessionChange,
): SessionsState | Partial<SessionsState> {
  const existing = state.sessions[traceId];
  if (!existing && !createMissing) return state;
  const session = existing ?? sessionDefaults;
  const update = change(session);
  if (existing && changesNothing(existing, update)) return state;
  return { sessions: { ...state.sessions, [traceId]: { ...session, ...update } } };
}

/** The restored points as the chart shows them and as the recording holds them; loaded ones are one object for both. */
function restoredSeries(restored: RestoredRecording["buffers"]): Pick<TraceSession, "buffers" | "retained"> {
  const buffers: Record<string, PointSeries> = {};
  const retained: Record<string, RecordedPoints> = {};
  for (const [key, series] of Object.entries(restored)) {
    if (Array.isArray(series)) {
      buffers[key] = series;
      retained[key] = new RecordedPoints(maxRetainedPoints, series);
    } else {
      retained[key] = RecordedPoints.ofColumns(maxRetainedPoints, series.times, series.values);
      buffers[key] = retained[key];
    }
  }
  return { buffers, retained };
}

/** The points of `points` at or after `cutoff`; the scan stops at the first one kept. */
function trimmed(points: PointSeries | undefined, cutoff: number): Point[] {
  // A stream's window is an array: a stream starts from an empty session.
  if (points === undefined || points instanceof RecordedPoints) return [];
  let first = 0;
  while (first < points.length && points[first][0] < cutoff) first++;
  return points.slice(first);
}

function appended(session: TraceSession, batch: DataBatch): Partial<TraceSession> {
  const cutoff = batch.timestamp - session.windowMs;
  const buffers: Record<string, Point[]> = {};
  let retained = session.retained;
  for (const { id } of session.variables) {
    const window = trimmed(session.buffers[id], cutoff);
    const sample = batch.samples.find((candidate) => candidate.variableId === id);
    if (sample) {
      const point: Point = [batch.timestamp, sample.value];
      window.push(point);
      if (!retained[id]) retained = { ...retained, [id]: new RecordedPoints(maxRetainedPoints) };
      retained[id].push(point);
    }
    buffers[id] = window;
  }
  return { buffers, retained, lastTs: batch.timestamp };
}

function nearestRef(session: TraceSession, ts: number): Partial<TraceSession> {
  const { refA, refB } = session;
  if (refA === null) return { refA: ts };
  if (refB === null) return { refB: ts };
  return Math.abs(ts - refA) <= Math.abs(ts - refB) ? { refA: ts } : { refB: ts };
}

// Shared by every session so that each jump request carries a number never used before.
let jumpCounter = 0;

export const useSessions = create<SessionsState>()((set) => {
  const act = (traceId: string, createMissing: boolean, change: SessionChange) =>
    set((state) => withSession(state, traceId, createMissing, change));

  return {
    sessions: {},
    setSession: (traceId, variables, rateMs, windowSecs) =>
      act(traceId, true, () => ({
        variables,
        rateMs,
        windowMs: windowSecs * 1000,
        buffers: {},
        retained: {},
        refA: null,
        refB: null,
        live: true,
        error: null,
        find: null,
        jump: null,
      })),
    restoreSession: (traceId, variables, rateMs, windowMs, data) =>
      act(traceId, true, () => ({
        variables,
        rateMs,
        windowMs,
        ...restoredSeries(data.buffers),
        refA: data.refA,
        refB: data.refB,
        lastTs: data.lastTs,
        live: false,
        error: null,
        find: null,
        jump: null,
      })),
    appendBatch: (traceId, batch) => act(traceId, false, (session) => appended(session, batch)),
    setLive: (traceId, live) => act(traceId, true, () => ({ live })),
    setError: (traceId, message) => act(traceId, true, () => ({ error: message, live: false })),
    moveNearestRef: (traceId, ts) => act(traceId, false, (session) => nearestRef(session, ts)),
    clearRefs: (traceId) => act(traceId, true, () => ({ refA: null, refB: null })),
    setMeasureMode: (traceId, on) => act(traceId, true, () => ({ measureMode: on })),
    setFollow: (traceId, on) => act(traceId, true, () => ({ follow: on })),
    setFind: (traceId, find) => act(traceId, true, () => ({ find })),
    jumpTo: (traceId, ts) =>
      act(traceId, true, () => {
        jumpCounter += 1;
        return { jump: { ts, n: jumpCounter } };
      }),
    dropSession: (traceId) =>
      set((state) => {
        if (!(traceId in state.sessions)) return state;
        const sessions = { ...state.sessions };
        delete sessions[traceId];
        return { sessions };
      }),
  };
});
