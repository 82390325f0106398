import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../shell", () => import("../testing/fakeShell"));

import * as shell from "../testing/fakeShell";
import { commandApi, errorText, openFileDialog, saveFileDialog } from "./commands";

beforeEach(() => {
  shell.resetShell();
});

describe("errorText", () => {
  it.each([
    ["a core Other error", { Other: "trace 7 not found" }, "trace 7 not found"],
    ["a core Io error without prefix", { Io: "No such file or directory" }, "No such file or directory"],
    [
      "a core Json error without prefix",
      { Json: "expected value at line 1 column 1" },
      "expected value at line 1 column 1",
    ],
    [
      "a shell text unchanged",
      "invalid args `traceId` for command `stop_stream`: missing",
      "invalid args `traceId` for command `stop_stream`: missing",
    ],
    ["an object with two keys", { Io: "a", Other: "b" }, "[object Object]"],
    ["an unknown key", { Fatal: "x" }, "[object Object]"],
    ["a number", 42, "42"],
    ["null", null, "null"],
  ])("%s", (_name, reason, expected) => {
    expect(errorText(reason)).toBe(expected);
  });
});

describe("commandApi", () => {
  it.each([
    ["listProjects", () => commandApi.listProjects(), "list_projects", {}],
    [
      "createProject without description",
      () => commandApi.createProject("Plant"),
      "create_project",
      { name: "Plant", description: null },
    ],
    [
      "createProject with description",
      () => commandApi.createProject("Plant", "Hall 2"),
      "create_project",
      { name: "Plant", description: "Hall 2" },
    ],
    ["loadProject", () => commandApi.loadProject("p1"), "load_project", { id: "p1" }],
    ["addTrace", () => commandApi.addTrace("p1"), "add_trace", { projectId: "p1" }],
    ["deleteProject", () => commandApi.deleteProject("p1"), "delete_project", { id: "p1" }],
    ["deleteMeasure", () => commandApi.deleteMeasure("m"), "delete_measure", { id: "m" }],
    ["stopStream", () => commandApi.stopStream("t1"), "stop_stream", { traceId: "t1" }],
    ["loadTraceData", () => commandApi.loadTraceData("t1"), "load_trace_data", { traceId: "t1" }],
    ["deleteTraceData", () => commandApi.deleteTraceData("t1"), "delete_trace_data", { traceId: "t1" }],
    ["importTraceFile", () => commandApi.importTraceFile("/a.trc"), "import_trace_file", { path: "/a.trc" }],
    ["exitApp", () => commandApi.exitApp(), "exit_app", {}],
    ["getAppInfo", () => commandApi.getAppInfo(), "get_app_info", {}],
    ["getSettings", () => commandApi.getSettings(), "get_settings", {}],
    ["checkForUpdates", () => commandApi.checkForUpdates(), "check_for_updates", {}],
    [
      "browseOpcUaNodes",
      () => commandApi.browseOpcUaNodes("opc.tcp://h:4840", "i=85"),
      "browse_opcua_nodes",
      { endpoint: "opc.tcp://h:4840", parentNodeId: "i=85" },
    ],
    ["stopTcpPreview", () => commandApi.stopTcpPreview("s1"), "stop_tcp_preview", { sessionId: "s1" }],
  ])("%s sends its command with its argument keys", async (_name, run, command, args) => {
    shell.handle(command, () => null);
    await run();
    expect(shell.callsOf(command)).toEqual([args]);
    // Absent and null differ on the wire: every key must be present.
    expect(JSON.parse(JSON.stringify(shell.callsOf(command)[0]))).toEqual(args);
  });

  it("resolves with the command's result", async () => {
    shell.handle("list_projects", () => [{ id: "p", name: "P" }]);
    await expect(commandApi.listProjects()).resolves.toEqual([{ id: "p", name: "P" }]);
  });

  it.each([
    [{ Other: "project x not found or unreadable: gone" }, "project x not found or unreadable: gone"],
    [{ Io: "Permission denied (os error 13)" }, "Permission denied (os error 13)"],
    ["command nope not found", "command nope not found"],
  ])("rejects %j with the error text", async (reason, text) => {
    shell.handle("load_project", () => Promise.reject(reason));
    await expect(commandApi.loadProject("x")).rejects.toBe(text);
  });

  it("gives each stream its own channel, whose messages reach only its callback", async () => {
    shell.handle("start_stream", () => null);
    const first = vi.fn();
    const second = vi.fn();
    await commandApi.startStream("p", "t1", first);
    await commandApi.startStream("p", "t2", second);
    const [firstArgs, secondArgs] = shell.callsOf("start_stream") as { channel: shell.Channel<unknown> }[];
    expect(firstArgs).toMatchObject({ projectId: "p", traceId: "t1" });
    expect(secondArgs).toMatchObject({ projectId: "p", traceId: "t2" });
    expect(firstArgs.channel).not.toBe(secondArgs.channel);
    firstArgs.channel.onmessage({ event: "stopped" });
    secondArgs.channel.onmessage({ event: "metadata", variables: [] });
    expect(first).toHaveBeenCalledExactlyOnceWith({ event: "stopped" });
    expect(second).toHaveBeenCalledExactlyOnceWith({ event: "metadata", variables: [] });
  });

  it("keeps a preview pending while its lines arrive", async () => {
    let finish!: () => void;
    shell.handle("preview_tcp_telegrams", () => new Promise<void>((resolve) => (finish = resolve)));
    const lines: unknown[] = [];
    let settled = false;
    const preview = commandApi
      .previewTcpTelegrams("s", "127.0.0.1", 5000, 3000, (line) => lines.push(line))
      .then(() => (settled = true));
    const [args] = shell.callsOf("preview_tcp_telegrams") as { channel: shell.Channel<unknown> }[];
    expect(args).toMatchObject({ sessionId: "s", host: "127.0.0.1", port: 5000, timeoutMs: 3000 });
    args.channel.onmessage({ ts: 1, text: "{}", validJson: true });
    args.channel.onmessage({ ts: 2, text: "x", validJson: false });
    await vi.waitFor(() => expect(finish).toBeDefined());
    expect(settled).toBe(false);
    finish();
    await preview;
    expect(lines).toEqual([
      { ts: 1, text: "{}", validJson: true },
      { ts: 2, text: "x", validJson: false },
    ]);
  });
});

describe("file dialogs", () => {
  it.each([
    [
      "open",
      () => openFileDialog({ multiple: false, filters: [{ name: "Trace", extensions: ["trc"] }] }),
      shell.dialog.open,
    ],
    [
      "save",
      () => saveFileDialog({ defaultPath: "a.trc", filters: [{ name: "Trace", extensions: ["trc"] }] }),
      shell.dialog.save,
    ],
  ])("a cancelled %s dialog resolves with null", async (_name, run, plugin) => {
    plugin.mockResolvedValue(null);
    await expect(run()).resolves.toBeNull();
  });

  it("passes the options unchanged", async () => {
    const options = { defaultPath: "x.trc", filters: [{ name: "Trace", extensions: ["trc"] }] };
    shell.dialog.save.mockResolvedValue("/tmp/x.trc");
    await expect(saveFileDialog(options)).resolves.toBe("/tmp/x.trc");
    expect(shell.dialog.save).toHaveBeenCalledWith(options);
  });
});
