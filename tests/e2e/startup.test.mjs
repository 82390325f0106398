// Start-up failures end the program with status 101 and their message.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { freshHome, runDirectly } from "./harness.mjs";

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
    assert.match(result.output, /failed to set up the application: the setup hook failed: IO error: .*\(os error \d+\)/);
  } finally {
    dirs.remove();
  }
});
