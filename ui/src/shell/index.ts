// The page's side of the application shell: command calls, channels from the core,
// window operations, native dialogs and the URL opener. The page bundles this module;
// the shell injects no global object of its own.
//
// Wire forms (the shell's C++ side answers them):
// - A command call POSTs its JSON arguments to "/__invoke/<command>". The header
//   "Kqx-Reply" of the answer says "ok" (resolve with the JSON body), "error" (reject with
//   it) or "ticket": a large reply waits in the shell and is taken by a script message.
// - A shell operation is a script message {op: "<group>|<operation>", args} to the handler
//   "kqx"; its reply is the answer, its rejection a text. Operations outside the shell's
//   permission list are refused.
// - A channel travels inside the arguments as {"$channel": N}. The shell delivers its
//   messages as "kqx:channel" events {id, first, messages, closed}: `messages` is the text
//   of a JSON array, `first` numbers its first message, so the handler sees them in
//   sending order; `closed` says the core let go of the channel after these. N is a
//   positive integer below 2^53; another reference is refused with "invalid args
//   `channel` for command `<command>`: invalid channel reference: ..." and the cause.

type ScriptHandler = { postMessage(message: unknown): Promise<unknown> };

function shellHandler(): ScriptHandler {
  const handler = (window as unknown as { webkit?: { messageHandlers?: { kqx?: ScriptHandler } } }).webkit
    ?.messageHandlers?.kqx;
  if (!handler) throw new Error("the application shell is not available");
  return handler;
}

function rejectionText(reason: unknown): unknown {
  return reason instanceof Error ? reason.message : reason;
}

async function shellCall<T>(op: string, args: object = {}): Promise<T> {
  try {
    return (await shellHandler().postMessage({ op, args })) as T;
  } catch (reason) {
    throw rejectionText(reason);
  }
}

function settle<T>(ok: boolean, json: string): T {
  const value = JSON.parse(json) as unknown;
  if (!ok) throw value;
  return value as T;
}

/** Settles a reply that is no raw bytes: a JSON body, or a ticket for one parked in the shell. */
async function settleReply<T>(cmd: string, response: Response): Promise<T> {
  const reply = response.headers.get("Kqx-Reply");
  const body = await response.text();
  if (reply === "ok" || reply === "error") return settle<T>(reply === "ok", body);
  if (reply === "ticket") {
    let parked: { ok: boolean; json: string };
    try {
      parked = (await shellHandler().postMessage({ take: Number(body) })) as { ok: boolean; json: string };
    } catch (reason) {
      throw rejectionText(reason);
    }
    return settle<T>(parked.ok, parked.json);
  }
  throw `the shell answered ${cmd} with status ${response.status}`;
}

/** Calls a core command; rejects with the rejection value (an error object or a text). */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const response = await fetch(`/__invoke/${encodeURIComponent(cmd)}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  });
  return settleReply<T>(cmd, response);
}

/** Calls a binary command of the core: raw bytes in, raw bytes back; rejects like `invoke`. */
export async function invokeBinary(cmd: string, body: ArrayBuffer): Promise<ArrayBuffer> {
  const response = await fetch(`/__binary/${encodeURIComponent(cmd)}`, { method: "POST", body });
  if (response.headers.get("Kqx-Reply") === "ok") return response.arrayBuffer();
  return settleReply<never>(cmd, response);
}

type ChannelBatch = { id: number; first: number; messages: string; closed: boolean };

const openChannels = new Map<number, { receive(batch: ChannelBatch): void }>();
// Ids start at a random point so that two copies of this module in one page never collide.
let lastChannelId = Math.floor(Math.random() * 2 ** 31);
let listening = false;

function listenForChannels() {
  if (listening) return;
  listening = true;
  window.addEventListener("kqx:channel", (event) => {
    const batch = (event as CustomEvent<ChannelBatch>).detail;
    openChannels.get(batch.id)?.receive(batch);
  });
}

/** A path for messages from the core, passed as a command argument value. */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void = () => {};
  #next = 0;
  #waiting = new Map<number, T>();
  #end: number | null = null;

  constructor() {
    this.id = ++lastChannelId;
    openChannels.set(this.id, this);
    listenForChannels();
  }

  toJSON(): { $channel: number } {
    return { $channel: this.id };
  }

  /** Takes one batch from the shell; messages are handed on in sending order. */
  receive(batch: ChannelBatch): void {
    const messages = JSON.parse(batch.messages) as T[];
    messages.forEach((message, offset) => this.#waiting.set(batch.first + offset, message));
    if (batch.closed) this.#end = batch.first + messages.length;
    while (this.#waiting.has(this.#next)) {
      const message = this.#waiting.get(this.#next) as T;
      this.#waiting.delete(this.#next);
      this.#next += 1;
      this.onmessage(message);
    }
    if (this.#end !== null && this.#next >= this.#end) openChannels.delete(this.id);
  }
}

type CloseRequestedEvent = { preventDefault(): void };
type CloseHandler = (event: CloseRequestedEvent) => void | Promise<void>;

const closeHandlers = new Set<CloseHandler>();
let listeningForClose = false;

// The shell raises "kqx:close-requested" with the request's id. Taking it (cancelling the
// event) keeps the window open until every handler has run; the answer then says whether
// one of them prevented the close.
function listenForCloseRequests() {
  if (listeningForClose) return;
  listeningForClose = true;
  window.addEventListener("kqx:close-requested", (event) => {
    if (closeHandlers.size === 0) return;
    event.preventDefault();
    const id = (event as CustomEvent<number>).detail;
    let prevented = false;
    const closeEvent = { preventDefault: () => void (prevented = true) };
    const runs = [...closeHandlers].map((handler) => Promise.resolve().then(() => handler(closeEvent)));
    void Promise.allSettled(runs)
      .then(() => shellHandler().postMessage({ closeAnswer: id, prevented }))
      .catch(() => {});
  });
}

/** The application's window; sizes are physical pixels. */
export const appWindow = {
  minimize: () => shellCall<void>("window|minimize"),
  close: () => shellCall<void>("window|close"),
  isMaximized: () => shellCall<boolean>("window|is_maximized"),
  unmaximize: () => shellCall<void>("window|unmaximize"),
  toggleMaximize: () => shellCall<void>("window|toggle_maximize"),
  setResizable: (on: boolean) => shellCall<void>("window|set_resizable", { value: on }),
  innerSize: () => shellCall<{ width: number; height: number }>("window|inner_size"),
  setSize: (width: number, height: number) => shellCall<void>("window|set_size", { width, height }),
  startDragging: () => shellCall<void>("window|start_dragging"),
  /** The handler runs on every close request; the window stays open if it prevents the default. */
  onCloseRequested(handler: CloseHandler): Promise<() => void> {
    const registered: CloseHandler = (event) => handler(event);
    closeHandlers.add(registered);
    listenForCloseRequests();
    return Promise.resolve(() => void closeHandlers.delete(registered));
  },
};

type FileFilter = { name: string; extensions: string[] };

/** Native dialogs: file choosers resolve with the chosen path (a list when several may be chosen), null when cancelled. */
export const dialog = {
  open: (options: {
    title?: string;
    filters?: FileFilter[];
    multiple?: boolean;
    directory?: boolean;
    defaultPath?: string;
  }) => shellCall<string | string[] | null>("dialog|open", options),
  save: (options: { title?: string; filters?: FileFilter[]; defaultPath?: string }) =>
    shellCall<string | null>("dialog|save", options),
  message: (text: string) => shellCall<boolean>("dialog|message", { message: text, kind: "info" }).then(() => {}),
  ask: (text: string, title?: string) =>
    shellCall<boolean>("dialog|message", { message: text, title, kind: "info", buttons: "okCancel" }),
};

/** Opens an http, https, mailto or tel address with the desktop's default application. */
export const openUrl = (url: string) => shellCall<void>("opener|open_url", { url });
