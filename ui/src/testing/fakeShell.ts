// A stand-in for the shell's page interface in unit tests: commands are
// answered by handlers that a test registers; an unhandled command is
// rejected the way the shell rejects an unknown name.
import { vi } from "vitest";
import { decodeRecording, encodeRecording, type WireMessage } from "../api/recordingWire";
import type { TraceData } from "../api/types";

type Handler = (args: Record<string, unknown>) => unknown;

const handlers = new Map<string, Handler>();

export const invoke = vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
  const handler = handlers.get(command);
  if (!handler) throw `command ${command} not found`;
  return handler(args);
});

/**
 * A binary command: its handler gets the decoded request ({head, points}) and answers
 * true or false (a save), null (no recording) or a message to encode (a load).
 */
export const invokeBinary = vi.fn(async (command: string, body: ArrayBuffer): Promise<ArrayBuffer> => {
  const handler = handlers.get(command);
  if (!handler) throw `command ${command} not found`;
  const answer = (await handler(decodeRecording(body) as unknown as Record<string, unknown>)) as
    boolean | null | WireMessage;
  if (answer === null) return new ArrayBuffer(0);
  if (typeof answer === "boolean") return new TextEncoder().encode(String(answer)).buffer;
  return encodeRecording(answer);
});

/** A load_recording answer for a saved recording (null: none), its series ids "saved-<key>". */
export function loadAnswer(data: TraceData | null | undefined): WireMessage | null {
  if (!data) return null;
  const entries = Object.entries(data.buffers);
  return {
    head: {
      lastTs: data.lastTs,
      refA: data.refA,
      refB: data.refB,
      series: entries.map(([key, points]) => ({ key, id: `saved-${key}`, start: 0, from: 0, count: points.length })),
    },
    points: entries.map(([, points]) => points),
  };
}

export class Channel<T> {
  static created: Channel<unknown>[] = [];
  onmessage: (message: T) => void = () => {};

  constructor() {
    Channel.created.push(this as Channel<unknown>);
  }

  toJSON() {
    return { $channel: Channel.created.indexOf(this as Channel<unknown>) };
  }
}

export const dialog = {
  open: vi.fn(async (_options: unknown): Promise<string | null> => null),
  save: vi.fn(async (_options: unknown): Promise<string | null> => null),
  message: vi.fn(async (_text: string) => {}),
  ask: vi.fn(async (_text: string, _title?: string) => false),
};

type CloseHandler = (event: { preventDefault(): void }) => void | Promise<void>;
const closeHandlers = new Set<CloseHandler>();

export const appWindow = {
  onCloseRequested: vi.fn(async (handler: CloseHandler) => {
    closeHandlers.add(handler);
    return () => void closeHandlers.delete(handler);
  }),
};

/** Raises the window's close request; true when a listener prevented the default close. */
export async function requestClose(): Promise<boolean> {
  let prevented = false;
  const event = { preventDefault: () => void (prevented = true) };
  await Promise.all([...closeHandlers].map(async (handler) => handler(event)));
  return prevented;
}

/** Answers `command` with `handler` from now on. */
export function handle(command: string, handler: Handler): void {
  handlers.set(command, handler);
}

/** The argument objects of every call of `command` so far. */
export function callsOf(command: string): Record<string, unknown>[] {
  return invoke.mock.calls.filter(([name]) => name === command).map(([, args]) => args ?? {});
}

/** The decoded requests of every call of the binary `command` so far. */
export function binaryCallsOf(command: string): WireMessage[] {
  return invokeBinary.mock.calls.filter(([name]) => name === command).map(([, body]) => decodeRecording(body));
}

export function resetShell(): void {
  handlers.clear();
  invoke.mockClear();
  invokeBinary.mockClear();
  Channel.created.length = 0;
  Object.values(dialog).forEach((fn) => fn.mockClear());
  closeHandlers.clear();
}
