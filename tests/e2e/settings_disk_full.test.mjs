// The data folder fills up while the program runs, so the settings can no longer be
// saved: the variables dialog still closes when the user closes it, and stays closed.
// The folder is a small tmpfs of the test's own (the suite runs as root, which writes
// through permission bits), unmounted at the end whatever happened.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { closeSync, existsSync, mkdirSync, openSync, readFileSync, writeSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By } from "../peers/node_modules/selenium-webdriver/index.js";

import { writeProject } from "./config_flows.mjs";
import { freshHome, launch } from "./harness.mjs";
import { inPage, waitFor } from "./page_flows.mjs";
import { byLabel, byTitle, click, find, painted } from "./ui_steps.mjs";

const variablesDialog = By.css('[role="dialog"][aria-label="Variables"]');

/** Writes zeros into the folder until the file system refuses more. */
function fillUp(folder) {
  const fd = openSync(path.join(folder, "filler"), "w");
  const chunk = Buffer.alloc(64 * 1024);
  try {
    for (;;) writeSync(fd, chunk);
  } catch (error) {
    if (error.code !== "ENOSPC") throw error;
  } finally {
    closeSync(fd);
  }
}

function savedSettings(dirs) {
  const file = path.join(dirs.dataDir, "settings.json");
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : null;
}
const dialogsShown = async (app) => (await app.driver.findElements(variablesDialog)).length;

describe("settings that cannot be saved", () => {
  const dirs = freshHome();
  const dataHome = dirs.env.XDG_DATA_HOME;
  let mounted = false;
  let app;
  let traceId;

  before(async () => {
    mkdirSync(dataHome, { recursive: true });
    execFileSync("mount", ["-t", "tmpfs", "-o", "size=8m", "kqx-e2e-data", dataHome]);
    mounted = true;
    const variables = [
      { id: "v-t", name: "Reactor Temp", alias: "reactor_temp", area: "overview", color: "#38bdf8", visible: true },
    ];
    app = await launch({
      dirs,
      prepare: () => ({ traceId } = writeProject(dirs, { traceName: "Line 1", source: { kind: "sim" }, variables })),
    });
    await find(app, byLabel("Rename Line 1"));
  });
  after(async () => {
    try {
      await app?.stop();
    } finally {
      // Lazily: a process that still holds a file there must not keep the mount.
      if (mounted) execFileSync("umount", ["-l", dataHome]);
      dirs.remove();
    }
  });

  test("Close closes the variables dialog and it stays closed", async () => {
    await click(app, byTitle("Configure variables (add / remove / clone / measure / unit / color)"));
    await find(app, variablesDialog);
    await waitFor("the open dialog remembered on disk", () => savedSettings(dirs)?.lastConfigTraceId === traceId);

    fillUp(dataHome);
    // Every value the remembered id takes from now on, to see the refused save take it back.
    await inPage(
      app,
      `window.rememberedIds = [];
      kqx.useSettings.subscribe((now, before) => {
        if (now.lastConfigTraceId !== before.lastConfigTraceId) window.rememberedIds.push(now.lastConfigTraceId);
      });`,
    );
    const dialog = await find(app, variablesDialog);
    await dialog.findElement(By.css('button[aria-label="Close"]')).click();
    const ids = await waitFor("the refused save taken back", async () => {
      const now = await inPage(app, `return window.rememberedIds;`);
      return now.length >= 2 && now;
    });
    assert.deepEqual(ids, [null, traceId]);
    assert.equal(await dialogsShown(app), 0);
    // Still closed once the page has drawn what the roll-back may have changed.
    await painted(app);
    assert.equal(await dialogsShown(app), 0);
    assert.equal(savedSettings(dirs).lastConfigTraceId, traceId);
  });
});
