// The installed program (KQX_PROGRAM) opens its window with the page, reports the package's
// version (KQX_PACKAGE_VERSION), carries the window class its desktop entry names, so that a
// desktop shell groups the window under the entry, and shows the entry's icon.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";

import { launch, root } from "../e2e/harness.mjs";
import { decodePng, encodePng } from "./png.mjs";

const desktopEntry = "/usr/share/applications/korvanqx.desktop";
const installedIcon = (size) => `/usr/share/icons/hicolor/${size}x${size}/apps/korvanqx.png`;

function startupWmClass() {
  return readFileSync(desktopEntry, "utf8").match(/^StartupWMClass=(.*)$/m)?.[1];
}

// The id of the top-level window with the given title.
function windowId(title) {
  const tree = execFileSync("xwininfo", ["-root", "-children"], { encoding: "utf8" });
  const id = tree
    .split("\n")
    .find((line) => line.includes(`"${title}"`))
    ?.trim()
    .split(" ")[0];
  assert.ok(id, `no top-level window titled ${title}:\n${tree}`);
  return id;
}

// WM_CLASS of the window, as "instance", "class".
function windowClasses(id) {
  const property = execFileSync("xprop", ["-id", id, "WM_CLASS"], { encoding: "utf8" });
  return [...property.matchAll(/"([^"]*)"/g)].map((match) => match[1]);
}

// The first image of the window's _NET_WM_ICON, as the desktop reads it: width, height, then
// one word per pixel, alpha in the top byte and the colour not premultiplied. Null while the
// window has none.
function windowIcon(id) {
  const property = execFileSync("xprop", ["-id", id, "-notype", "32c", "_NET_WM_ICON"], { encoding: "utf8" });
  const words = property.split("=")[1]?.split(",").map(Number);
  if (!words || words.length < 2 || words.some(Number.isNaN)) return null;
  const [width, height] = words;
  const rgba = Buffer.alloc(width * height * 4);
  words.slice(2, 2 + width * height).forEach((argb, i) => {
    rgba.set([(argb >>> 16) & 0xff, (argb >>> 8) & 0xff, argb & 0xff, argb >>> 24], i * 4);
  });
  return { width, height, rgba };
}

async function waitForWindowIcon(id) {
  for (const deadline = Date.now() + 30000; Date.now() < deadline; await sleep(200)) {
    const icon = windowIcon(id);
    if (icon) return icon;
  }
  assert.fail("the window shows no icon");
}

// The window's icon enlarged to the size of the installed 128-pixel icon, and that icon to its
// right: one picture to hold them side by side.
function sideBySide(icon, large) {
  const scale = large.height / icon.height;
  const width = icon.width * scale + large.width;
  const rgba = Buffer.alloc(width * large.height * 4);
  for (let y = 0; y < large.height; y++) {
    for (let x = 0; x < icon.width * scale; x++) {
      const from = (Math.floor(y / scale) * icon.width + Math.floor(x / scale)) * 4;
      icon.rgba.copy(rgba, (y * width + x) * 4, from, from + 4);
    }
    large.rgba.copy(rgba, (y * width + icon.width * scale) * 4, y * large.width * 4, (y + 1) * large.width * 4);
  }
  return { width, height: large.height, rgba };
}

// The largest difference of one premultiplied channel between two images of one size.
function largestDifference(a, b) {
  let largest = 0;
  for (let i = 0; i < a.rgba.length; i += 4) {
    const alphaA = a.rgba[i + 3];
    const alphaB = b.rgba[i + 3];
    largest = Math.max(largest, Math.abs(alphaA - alphaB));
    for (let c = 0; c < 3; c++) {
      const difference = (a.rgba[i + c] * alphaA - b.rgba[i + c] * alphaB) / 255;
      largest = Math.max(largest, Math.abs(difference));
    }
  }
  return largest;
}

describe("the installed program", () => {
  let app;
  let id;
  before(async () => {
    app = await launch();
    id = windowId("KorvanQX");
  });
  after(async () => {
    await app?.stop();
  });

  test("opens its window under the desktop entry's window class", async () => {
    const info = await app.run(`return await shell.invoke("get_app_info")`);
    assert.equal(info.ok, true, JSON.stringify(info));
    assert.equal(info.value.name, "KorvanQX");
    assert.equal(info.value.version, process.env.KQX_PACKAGE_VERSION);
    const rect = await app.driver.manage().window().getRect();
    assert.deepEqual([rect.width, rect.height], [1100, 640]);
    assert.equal(windowClasses(id)[1], startupWmClass());
  });

  test("shows the installed icon on its window; a picture of both is kept in build/artifacts/", async () => {
    const icon = await waitForWindowIcon(id);
    const dir = path.join(root, "build", "artifacts");
    mkdirSync(dir, { recursive: true });
    writeFileSync(
      path.join(dir, "window-icon-beside-installed-128.png"),
      encodePng(sideBySide(icon, decodePng(readFileSync(installedIcon(128))))),
    );
    const installed = decodePng(readFileSync(installedIcon(32)));
    assert.deepEqual([icon.width, icon.height], [installed.width, installed.height]);
    assert.ok(largestDifference(icon, installed) <= 1, "the window's icon is the installed 32-pixel icon");
  });
});
