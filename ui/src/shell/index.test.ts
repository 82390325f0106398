// @vitest-environment jsdom
// The page-side rules that the window tests cannot isolate: message order on a channel and
// the answer to a close request. The native side is a recording stand-in.
import { afterEach, beforeEach, describe, expect, test } from "vitest";

import { Channel, appWindow } from "./index";

let posted: unknown[] = [];

beforeEach(() => {
  posted = [];
  (window as unknown as { webkit: unknown }).webkit = {
    messageHandlers: { kqx: { postMessage: async (message: unknown) => void posted.push(message) } },
  };
});

afterEach(() => {
  delete (window as unknown as { webkit?: unknown }).webkit;
});

function deliver(id: number, first: number, messages: unknown[], closed = false) {
  window.dispatchEvent(
    new CustomEvent("kqx:channel", { detail: { id, first, messages: JSON.stringify(messages), closed } }),
  );
}

describe("Channel", () => {
  test("hands messages on in sending order when batches arrive out of order", () => {
    const channel = new Channel<number>();
    const seen: number[] = [];
    channel.onmessage = (message) => seen.push(message);
    deliver(channel.id, 3, [3, 4]);
    expect(seen).toEqual([]);
    deliver(channel.id, 0, [0, 1, 2]);
    expect(seen).toEqual([0, 1, 2, 3, 4]);
    deliver(channel.id, 5, [5], true);
    expect(seen).toEqual([0, 1, 2, 3, 4, 5]);
  });

  test("never mixes the messages of two channels and lets go after the last one", () => {
    const first = new Channel<string>();
    const second = new Channel<string>();
    const seen: string[] = [];
    first.onmessage = (message) => seen.push(`first:${message}`);
    second.onmessage = (message) => seen.push(`second:${message}`);
    deliver(second.id, 0, ["a"]);
    deliver(first.id, 0, ["b"], true);
    deliver(first.id, 1, ["late"]);
    expect(seen).toEqual(["second:a", "first:b"]);
    expect(JSON.stringify({ channel: second })).toBe(`{"channel":{"$channel":${second.id}}}`);
  });
});

describe("close requests", () => {
  function requestClose(id: number): boolean {
    return window.dispatchEvent(new CustomEvent("kqx:close-requested", { detail: id, cancelable: true }));
  }

  async function settled() {
    for (let i = 0; i < 5; i++) await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
  }

  test("a handler that prevents the default keeps the window open once it has finished", async () => {
    let finished = false;
    const unlisten = await appWindow.onCloseRequested(async (event) => {
      event.preventDefault();
      await new Promise((resolve) => setTimeout(resolve, 10));
      finished = true;
    });
    expect(requestClose(7)).toBe(false);
    expect(posted).toEqual([]);
    await new Promise((resolve) => setTimeout(resolve, 30));
    expect(finished).toBe(true);
    expect(posted).toEqual([{ closeAnswer: 7, prevented: true }]);
    unlisten();
  });

  test("handlers that let it pass answer so, and without handlers the request is not taken", async () => {
    const unlisten = await appWindow.onCloseRequested(() => {});
    expect(requestClose(8)).toBe(false);
    await settled();
    expect(posted).toEqual([{ closeAnswer: 8, prevented: false }]);
    unlisten();
    expect(requestClose(9)).toBe(true);
    await settled();
    expect(posted).toHaveLength(1);
  });
});
