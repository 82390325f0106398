// Start-up failures end the program with status 101 and their message.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

import { freshHome, program, runDirectly } from "./harness.mjs";

test("without a display the program stops with status 101", async () => {
  const dirs = freshHome();
  try {
    const result = await runDirectly({ ...dirs.env, DISPLAY: "", WAYLAND_DISPLAY: "" });
    assert.equal(result.code, 101);
    assert.match(result.output, /failed to initialize the windowing back-end/);
  } finally {
    dirs.remove();
  }
});

test("a regular file where the data directory belongs stops start-up with status 101", async () => {
  const dirs = freshHome();
  try {
    mkdirSync(path.dirname(dirs.dataDir), { recursive: true });
    writeFileSync(dirs.dataDir, "not a directory");
    const result = await runDirectly(dirs.env);
    assert.equal(result.code, 101);
    assert.match(
      result.output,
      /failed to set up the application: the setup hook failed: IO error: .*\(os error \d+\)/,
    );
  } finally {
    dirs.remove();
  }
});

// A user id with no entry in the user database and no HOME: the data directory has no
// place. The program is copied where that user can run it, with a copy of the display's
// cookie it can read.
test("without a home directory start-up stops with status 101", async (t) => {
  if (process.getuid() !== 0) return t.skip("switching to a user without an entry needs root");
  const dir = mkdtempSync(path.join(os.tmpdir(), "kqx-nohome-"));
  try {
    chmodSync(dir, 0o755);
    copyFileSync(program, path.join(dir, "korvanqx"));
    const env = { DISPLAY: process.env.DISPLAY ?? "" };
    if (process.env.XAUTHORITY) {
      copyFileSync(process.env.XAUTHORITY, path.join(dir, "xauth"));
      chmodSync(path.join(dir, "xauth"), 0o644);
      env.XAUTHORITY = path.join(dir, "xauth");
    }
    const result = spawnSync(
      "setpriv",
      ["--reuid=4242", "--regid=4242", "--clear-groups", path.join(dir, "korvanqx")],
      { env, encoding: "utf8", timeout: 60000 },
    );
    assert.equal(result.status, 101, result.stderr);
    assert.match(result.stderr, /failed to set up the application: the setup hook failed: .*no home directory/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
