// The installed program (KQX_PROGRAM) opens its window with the page, reports the package's
// version (KQX_PACKAGE_VERSION), and carries the window class its desktop entry names, so
// that a desktop shell groups the window under the entry.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { launch } from "../e2e/harness.mjs";

const desktopEntry = "/usr/share/applications/korvanqx.desktop";

function startupWmClass() {
  return readFileSync(desktopEntry, "utf8").match(/^StartupWMClass=(.*)$/m)?.[1];
}

// WM_CLASS of the top-level window with the given title, as "instance", "class".
function windowClasses(title) {
  const tree = execFileSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  const id = tree.split("\n").find((line) => line.includes(`"${title}"`))?.trim().split(" ")[0];
  assert.ok(id, `no top-level window titled ${title}:\n${tree}`);
  const property = execFileSync("xprop", ["-id", id, "WM_CLASS"], { encoding: "utf8" });
  return [...property.matchAll(/"([^"]*)"/g)].map((match) => match[1]);
}

test("the installed program opens its window under the desktop entry's window class", async () => {
  const app = await launch();
  try {
    const info = await app.run(`return await shell.invoke("get_app_info")`);
    assert.equal(info.ok, true, JSON.stringify(info));
    assert.equal(info.value.name, "KorvanQX");
    assert.equal(info.value.version, process.env.KQX_PACKAGE_VERSION);
    const rect = await app.driver.manage().window().getRect();
    assert.deepEqual([rect.width, rect.height], [1100, 640]);
    assert.equal(windowClasses("KorvanQX")[1], startupWmClass());
  } finally {
    await app.stop();
  }
});
