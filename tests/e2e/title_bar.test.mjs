// The title bar's Minimize needs a window manager to act on it, which the suite's shared
// display lacks on purpose (the other files rely on exact, unmanaged window geometry).
// This file runs the program on a display of its own with one.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";

import { launch } from "./harness.mjs";
import { waitFor } from "./page_flows.mjs";
import { byLabel, clickWithPointer } from "./ui_steps.mjs";

function startDisplay() {
  return new Promise((resolve, reject) => {
    // Loopback only and gone with the test: no access control needed.
    const server = spawn("Xvfb", ["-displayfd", "3", "-ac", "-nolisten", "tcp", "-screen", "0", "1600x1000x24"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    server.once("error", reject);
    server.once("exit", (status) => reject(new Error(`Xvfb ended before it opened a display (status ${status})`)));
    server.stdio[3].once("data", (chunk) => resolve({ server, display: `:${String(chunk).trim()}` }));
  });
}

async function startWindowManager(display) {
  const manager = spawn("openbox", ["--sm-disable"], { env: { ...process.env, DISPLAY: display }, stdio: "ignore" });
  await waitFor("the window manager", async () => {
    const { stdout } = await promisify(execFile)("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], {
      env: { ...process.env, DISPLAY: display },
      timeout: 10000,
    }).catch(() => ({ stdout: "" }));
    return stdout.includes("window id");
  });
  return manager;
}

let display;
let manager;
let app;
before(async () => {
  display = await startDisplay();
  manager = await startWindowManager(display.display);
  app = await launch({ env: { DISPLAY: display.display } });
});
after(async () => {
  // WebDriver does not end a session whose window is minimized; the program goes first.
  if (app) process.kill(Number(readFileSync(path.join(app.dirs.home, "program-pid"), "utf8")), "SIGKILL");
  await app?.stop();
  manager?.kill();
  display?.server.kill();
});

const windowState = async (op) =>
  (await app.run(`return await window.webkit.messageHandlers.kqx.postMessage({ op: args[0], args: {} });`, op)).value;

test("Minimize in the title bar minimizes the window", async () => {
  assert.equal(await windowState("window|is_minimized"), false);
  await clickWithPointer(app, byLabel("Minimize"));
  await waitFor("the minimized window", () => windowState("window|is_minimized"));
});
