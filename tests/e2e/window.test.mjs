// The real program in the real window, driven through WebKitWebDriver.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { launch, root } from "./harness.mjs";
import { answerMessage, cancelFileChooser, chooseFile } from "./native_dialogs.mjs";

describe("the window and its page", () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.stop();
  });

  test("opens at 1100 x 640 without a native frame, not resizable by the window manager", async () => {
    const rect = await app.driver.manage().window().getRect();
    assert.deepEqual([rect.width, rect.height], [1100, 640]);
    const state = await app.run(`
      const w = shell.appWindow;
      const call = (op) => window.webkit.messageHandlers.kqx.postMessage({ op, args: {} });
      return { size: await w.innerSize(), decorated: await call("window|is_decorated"),
               resizable: await call("window|is_resizable"), maximized: await w.isMaximized() };`);
    assert.deepEqual(state.value, {
      size: { width: 1100, height: 640 },
      decorated: false,
      resizable: false,
      maximized: false,
    });
  });

  test("shows the page over the whole window; the screenshot is kept in build/", async () => {
    const png = Buffer.from(await app.driver.takeScreenshot(), "base64");
    mkdirSync(path.join(root, "build"), { recursive: true });
    writeFileSync(path.join(root, "build/window-screenshot.png"), png);
    // The PNG header's width and height: the page fills the window, no frame around it.
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1100, 640]);
  });

  test("serves the page and its files from memory with their content types", async () => {
    const result = await app.run(`
      const script = document.querySelector("script[src]").getAttribute("src");
      const style = document.querySelector("link[rel=stylesheet]").getAttribute("href");
      const types = {};
      for (const file of ["/index.html", script, style, "/icon.svg", "/assets/missing.js"]) {
        const response = await fetch(file);
        types[file.replace(/-[^.]+\\./, "-*.")] = [response.status, response.headers.get("Content-Type")];
      }
      const loaded = performance.getEntriesByType("resource").map((entry) => entry.name);
      return { types, loaded, origin: location.href, csp: document.querySelector("meta[http-equiv]") };`);
    assert.equal(result.value.origin, "kqx://localhost/index.html");
    assert.deepEqual(result.value.types, {
      "/index.html": [200, "text/html"],
      "/assets/index-*.js": [200, "text/javascript"],
      "/assets/index-*.css": [200, "text/css"],
      "/icon.svg": [200, "image/svg+xml"],
      "/assets/missing.js": [404, "text/plain"],
    });
    assert.equal(result.value.csp, null);
    for (const name of result.value.loaded) assert.match(name, /^kqx:\/\/localhost\//);
  });

  test("answers a command call and refuses an unknown command by name", async () => {
    assert.deepEqual(await app.run(`return await shell.invoke("list_projects")`), { ok: true, value: [] });
    assert.deepEqual(await app.run(`return await shell.invoke("list_Projects ")`), {
      ok: false,
      error: "command list_Projects  not found",
    });
  });

  test("carries a recording of several megabytes to the core and back unchanged", async () => {
    // Larger than the pieces a request body is read in, with multi-byte characters that
    // fall on their boundaries somewhere.
    const result = await app.run(`
      const buffers = {};
      for (const key of ["température-1", "débit-2", "Druck-3"]) {
        buffers[key] = Array.from({ length: 40000 }, (_, i) => [1765584000000 + i * 20, Math.sin(i / 300) * 123.456]);
      }
      const data = { lastTs: 1765584799980, refA: 1765584000020, refB: null, buffers };
      const traceId = crypto.randomUUID();
      await shell.invoke("save_trace_data", { traceId, data });
      const loaded = await shell.invoke("load_trace_data", { traceId });
      const sorted = (recording) => JSON.stringify({ ...recording, buffers: Object.entries(recording.buffers).sort() });
      return { bytes: JSON.stringify(data).length, same: sorted(loaded) === sorted(data) };`);
    assert.equal(result.ok, true, JSON.stringify(result.error));
    assert.ok(result.value.bytes > 3 * 1024 * 1024, `only ${result.value.bytes} bytes`);
    assert.equal(result.value.same, true);
  });

  test("refuses shell operations outside the permission list", async () => {
    const result = await app.run(
      `return await window.webkit.messageHandlers.kqx.postMessage({ op: "window|destroy", args: {} })`,
    );
    assert.deepEqual(result, { ok: false, error: "Error: operation window|destroy is not allowed" });
    assert.deepEqual(await app.run(`return await shell.invoke("list_projects")`), { ok: true, value: [] });
  });

  test("streams a simulator trace over a channel in order until it is stopped", async () => {
    const result = await app.run(`
      const project = await shell.invoke("create_project", { name: "Line 4", description: null });
      const trace = project.traces[0] ?? (await shell.invoke("add_trace", { projectId: project.id })).traces[0];
      const events = [];
      const channel = new shell.Channel();
      let stopped;
      const ended = new Promise((resolve) => (stopped = resolve));
      channel.onmessage = (message) => {
        events.push(message);
        if (message.event === "stopped" || message.event === "error") stopped();
      };
      await shell.invoke("start_stream", { projectId: project.id, traceId: trace.id, channel });
      while (events.filter((e) => e.event === "batch").length < 5) await new Promise((r) => setTimeout(r, 20));
      await shell.invoke("stop_stream", { traceId: trace.id });
      await ended;
      return events;`);
    assert.equal(result.ok, true, JSON.stringify(result.error));
    const events = result.value;
    assert.equal(events[0].event, "metadata");
    assert.ok(events[0].variables.length > 0);
    assert.equal(events.at(-1).event, "stopped");
    const batches = events.slice(1, -1);
    assert.ok(batches.length >= 5);
    for (const batch of batches) assert.equal(batch.event, "batch");
    for (let i = 1; i < batches.length; i++) assert.ok(batches[i].timestamp >= batches[i - 1].timestamp);
  });

  test("refuses a channel reference that names no channel", async () => {
    const result = await app.run(`return await shell.invoke("start_stream", {
      channel: { $channel: 0 }, projectId: crypto.randomUUID(), traceId: crypto.randomUUID() })`);
    assert.deepEqual(result, {
      ok: false,
      error: "invalid args `channel` for command `start_stream`: invalid channel reference: no channel 0",
    });
  });

  test("keeps the page on our scheme and opens no other window", async () => {
    const result = await app.run(`
      const opened = window.open("https://example.com/");
      location.href = "http://127.0.0.1:9/elsewhere";
      await new Promise((r) => setTimeout(r, 500));
      return { opened, href: location.href };`);
    assert.deepEqual(result.value, { opened: null, href: "kqx://localhost/index.html" });
  });

  test("replaces alert with a message that does not block and confirm with a promised answer", async () => {
    const result = await app.run(`
      const started = performance.now();
      const alerted = alert("saved");
      window.__asked = confirm("delete?");
      return { alerted, promise: window.__asked instanceof Promise, quick: performance.now() - started < 1000 };`);
    assert.deepEqual(result.value, { alerted: null, promise: true, quick: true });
    assert.equal(await answerMessage(app, "OK", { containing: "saved" }), "saved");
    assert.equal(await answerMessage(app, "Cancel"), "delete?");
    assert.deepEqual(await app.run(`return await window.__asked;`), { ok: true, value: false });
  });

  test("native file choosers take a typed path and answer null when cancelled", async () => {
    const target = path.join(app.dirs.home, "chosen.trc");
    const saving = app.run(`return await shell.dialog.save({ defaultPath: "x.trc" });`);
    await chooseFile(app, target);
    assert.deepEqual(await saving, { ok: true, value: target });
    writeFileSync(target, "{}");
    const opening = app.run(
      `return await shell.dialog.open({ filters: [{ name: "KorvanQX trace", extensions: ["trc"] }] });`,
    );
    await chooseFile(app, target);
    assert.deepEqual(await opening, { ok: true, value: target });
    const cancelled = app.run(`return await shell.dialog.open({});`);
    await cancelFileChooser(app);
    assert.deepEqual(await cancelled, { ok: true, value: null });
  });
});

describe("ending the program", () => {
  // The call is not waited for: its window is gone before WebDriver answers it.
  test("exit_app ends with status 0 and writes the window state", async () => {
    const app = await launch();
    try {
      app.run(`await shell.invoke("exit_app")`).catch(() => {});
      assert.equal(await app.waitForExit(), 0);
      const file = path.join(app.dirs.configDir, ".window-state.json");
      assert.ok(existsSync(file));
      const states = JSON.parse(readFileSync(file, "utf8"));
      assert.deepEqual(Object.keys(states), ["main"]);
      assert.deepEqual(Object.keys(states.main), [
        "width",
        "height",
        "x",
        "y",
        "prev_x",
        "prev_y",
        "maximized",
        "visible",
        "decorated",
        "fullscreen",
      ]);
      assert.deepEqual([states.main.width, states.main.height, states.main.decorated], [1100, 640, false]);
    } finally {
      await app.stop();
    }
  });

  test("closing the window runs the page's close flow, which ends with status 0", async () => {
    const app = await launch();
    try {
      app.run(`await shell.appWindow.close()`).catch(() => {});
      assert.equal(await app.waitForExit(), 0);
    } finally {
      await app.stop();
    }
  });
});
