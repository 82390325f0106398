// @vitest-environment jsdom
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { TcpPreviewLine } from "../api/types";
import { mountPerTest } from "../testing/mountPerTest";

vi.mock("../shell", () => import("../testing/fakeShell"));
const shell = await import("../testing/fakeShell");
const { TcpPreviewDialog } = await import("./TcpPreviewDialog");

const view = mountPerTest();
const text = () => view.host().ownerDocument.body.textContent ?? "";
const button = (title: string) =>
  view.host().ownerDocument.querySelector<HTMLButtonElement>(`[title=${JSON.stringify(title)}]`)!;

// Each capture stays open until the test ends it.
let captures: { channel: unknown; sessionId: string; finish: () => void; fail: (reason: unknown) => void }[];
beforeEach(() => {
  shell.resetShell();
  captures = [];
  shell.handle(
    "preview_tcp_telegrams",
    (args) =>
      new Promise((resolve, reject) => {
        captures.push({
          channel: args.channel,
          sessionId: args.sessionId as string,
          finish: () => resolve(null),
          fail: reject,
        });
      }),
  );
  shell.handle("stop_tcp_preview", () => null);
});

function send(capture: number, line: Partial<TcpPreviewLine>) {
  const channel = captures[capture].channel as { onmessage: (line: TcpPreviewLine) => void };
  act(() => channel.onmessage({ ts: 0, text: "{}", validJson: true, ...line }));
}

const open = (onAdd = vi.fn()) =>
  view.render(<TcpPreviewDialog host="10.0.0.5" port={4001} timeoutMs={2000} onClose={() => {}} onAdd={onAdd} />);

describe("TcpPreviewDialog", () => {
  it("drops what a stopped run still delivers once a new run has started", async () => {
    open();
    const first = captures.length - 1;
    send(first, { text: '{"a":1}' });
    act(() => button("Stop capturing telegrams").click());
    expect(shell.callsOf("stop_tcp_preview").at(-1)).toEqual({ sessionId: captures[first].sessionId });
    act(() => button("Connect and start capturing telegrams").click());
    const second = captures.length - 1;
    expect(captures[second].sessionId).not.toBe(captures[first].sessionId);
    send(first, { text: '{"late":1}' });
    send(second, { text: '{"b":2}' });
    expect(text()).toContain('{"b":2}');
    expect(text()).not.toContain("late");
    expect(text()).not.toContain('{"a":1}');
  });

  it("counts the lines kept once the run ends, and shows a failure's text as it is", async () => {
    open();
    const run = captures.length - 1;
    send(run, { text: "one" });
    await act(async () => captures[run].finish());
    expect(text()).toContain("1 line captured");
    act(() => button("Connect and start capturing telegrams").click());
    await act(async () => captures[captures.length - 1].fail({ Other: "connect to 10.0.0.5:4001: <b>refused</b>" }));
    expect(text()).toContain("connect to 10.0.0.5:4001: <b>refused</b>");
    expect(view.host().ownerDocument.querySelector("b")).toBeNull();
  });

  it("offers add only on numbers and booleans, and marks an added path for this run", () => {
    const onAdd = vi.fn();
    open(onAdd);
    send(captures.length - 1, { text: JSON.stringify({ motor: { speed: 12.5, on: true, name: "M1" } }) });
    expect(button('Add a variable with JSON path "motor.on"')).not.toBeNull();
    expect(button('Add a variable with JSON path "motor.name"')).toBeNull();
    act(() => button('Add a variable with JSON path "motor.speed"').click());
    expect(onAdd).toHaveBeenCalledWith("motor.speed");
    expect(button('Add a variable with JSON path "motor.speed"')).toBeNull();
    expect(text()).toContain("1 variable added: motor.speed");
  });

  it("ends the capture in the core when it closes", () => {
    open();
    const { sessionId } = captures[captures.length - 1];
    view.render(null);
    expect(shell.callsOf("stop_tcp_preview").at(-1)).toEqual({ sessionId });
  });
});
