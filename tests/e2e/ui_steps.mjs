// What a user does in the window, as steps for the window tests: find controls by their
// label or text, click, type, move the pointer and turn the wheel over the chart.
import { execFile } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { promisify } from "node:util";
import path from "node:path";
import { By, Key, until } from "../peers/node_modules/selenium-webdriver/index.js";
import { root } from "./harness.mjs";

const stepTimeoutMs = 20000;

export const byLabel = (label) => By.css(`[aria-label="${label}"]`);
export const byTitle = (title) => By.css(`[title="${title}"]`);
export const byPlaceholder = (text) => By.css(`[placeholder="${text}"]`);
export const buttonWithText = (text) => By.xpath(`//button[normalize-space()="${text}"]`);
export const chartElement = By.css("[data-testid=live-chart]");

export async function find(app, locator, timeoutMs = stepTimeoutMs) {
  return app.driver.wait(until.elementLocated(locator), timeoutMs);
}

export async function click(app, locator) {
  const element = await find(app, locator);
  await app.driver.wait(until.elementIsEnabled(element), stepTimeoutMs);
  await element.click();
}

/** Replaces the field's text as a user does: erase what is there, then type. */
export async function typeInto(app, locator, text) {
  const element = await find(app, locator);
  const old = (await element.getAttribute("value")) ?? "";
  await element.sendKeys(Key.END, ...Array(old.length).fill(Key.BACK_SPACE), text);
}

export async function pageText(app) {
  return app.driver.findElement(By.css("body")).getText();
}

export async function waitForText(app, text, present = true) {
  await app.driver.wait(
    async () => (await pageText(app)).includes(text) === present,
    stepTimeoutMs,
    `text ${JSON.stringify(text)} ${present ? "to show" : "to go"}`,
  );
}

/** A click on the chart at an offset (CSS pixels) from its centre. */
export async function clickChart(app, dx, dy = 0) {
  const chart = await find(app, chartElement);
  await app.driver.actions().move({ origin: chart, x: dx, y: dy }).click().perform();
}

export async function movePointerOverChart(app, dx, dy = 0) {
  const chart = await find(app, chartElement);
  await app.driver.actions().move({ origin: chart, x: dx, y: dy }).perform();
}

// On the program's own display. `mousemove --sync` waits for a pointer that may never
// arrive (a point off the display).
const xdotool = (app, args) =>
  promisify(execFile)("xdotool", args, { timeout: 30000, env: { ...process.env, DISPLAY: app.display } });

// The suite's programs share one display and open at the same place; the real pointer
// acts on whichever window is on top, so the program's own windows go on top first.
async function raiseProgramWindows(app) {
  const pid = readFileSync(path.join(app.dirs.home, "program-pid"), "utf8").trim();
  const { stdout } = await xdotool(app, ["search", "--onlyvisible", "--pid", pid]).catch(() => ({ stdout: "" }));
  for (const id of stdout.split("\n").filter(Boolean)) await xdotool(app, ["windowraise", id]);
}

// The window has no frame and no window manager places it, so the page's viewport starts
// at the window's position on the display.
async function screenPoint(app, element, dx = 0, dy = 0) {
  await raiseProgramWindows(app);
  const windowRect = await app.driver.manage().window().getRect();
  const rect = await element.getRect();
  return [
    Math.round(windowRect.x + rect.x + rect.width / 2 + dx),
    Math.round(windowRect.y + rect.y + rect.height / 2 + dy),
  ];
}

/**
 * Turns the mouse wheel over the middle of the chart, `notches` steps away from the user
 * (zooming in).
 */
export const wheelOverChart = (app, notches) => wheelUpOver(app, chartElement, notches);

/**
 * Turns the mouse wheel over the middle of a control, `notches` steps away from the user
 * (scrolling up). The real wheel of the display: WebDriver delivers only the first turn.
 */
export const wheelUpOver = (app, locator, notches) => turnWheelOver(app, locator, notches, "4");

/** Turns the mouse wheel over the middle of a control, `notches` steps towards the user (scrolling down). */
export const wheelDownOver = (app, locator, notches) => turnWheelOver(app, locator, notches, "5");

async function turnWheelOver(app, locator, notches, button) {
  const [x, y] = await screenPoint(app, await find(app, locator));
  // `mousemove --sync` waits for the pointer to move, which it never does when it already
  // stands there (a second turn over the same control): it steps aside first.
  await xdotool(app, [
    "mousemove",
    String(x + 1),
    String(y),
    "mousemove",
    "--sync",
    String(x),
    String(y),
    "click",
    "--repeat",
    String(notches),
    "--delay",
    "30",
    button,
  ]);
}

/**
 * Clicks the control with the display's real pointer. For a click that takes the window off
 * the screen: WebDriver's own click may wait forever for the window to draw again. With
 * `times`, clicks that often in quick succession at the same point, as a user does.
 */
export async function clickWithPointer(app, locator, { times = 1 } = {}) {
  const [x, y] = await screenPoint(app, await find(app, locator));
  const repeat = times > 1 ? ["--repeat", String(times), "--delay", "150"] : [];
  await xdotool(app, ["mousemove", "--sync", String(x), String(y), "click", ...repeat, "1"]);
}

/**
 * Page-script source that defines `inView(element)`: whether the element's box lies wholly
 * inside the window and inside every box around it that clips or scrolls its content.
 */
export const inViewScript = `
  const inView = (element) => {
    let area = { top: 0, bottom: innerHeight, left: 0, right: innerWidth };
    for (let node = element; node && node !== document.body; node = node.parentElement) {
      const style = getComputedStyle(node);
      if (node !== element && style.overflowY !== "visible") {
        const box = node.getBoundingClientRect();
        area = { top: Math.max(area.top, box.top), bottom: Math.min(area.bottom, box.bottom), left: Math.max(area.left, box.left), right: Math.min(area.right, box.right) };
      }
      // A fixed box (a dialog's backdrop) is clipped by the window alone, not by the boxes it stands in.
      if (style.position === "fixed") break;
    }
    const rect = element.getBoundingClientRect();
    return rect.top >= area.top - 0.5 && rect.bottom <= area.bottom + 0.5 && rect.left >= area.left - 0.5 && rect.right <= area.right + 0.5;
  };`;

/** Page-script source that defines `hitAtCentre(element)`: what the pointer meets at the element's centre. */
export const hitAtCentreScript = `
  const hitAtCentre = (element) => {
    const rect = element.getBoundingClientRect();
    return document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2);
  };`;

/** Resolves once the page has painted a change made just before: two frames later it has. */
export async function painted(app) {
  const result = await app.run(
    "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));",
  );
  if (!result.ok) throw new Error(`page script failed: ${result.error}`);
}

/** Keeps a screenshot of the window, or of one element of it, under build/artifacts/ (kept by CI). */
export async function keepScreenshot(app, name, element) {
  const dir = path.join(root, "build", "artifacts");
  mkdirSync(dir, { recursive: true });
  const file = path.join(dir, name);
  writeFileSync(file, Buffer.from(await app.driver.takeScreenshot(), "base64"));
  if (!element) return;
  // The driver's own element screenshot comes out black here: the window's is cut to the element.
  const { x, y, width, height } = await element.getRect();
  const crop = `${Math.round(width)}x${Math.round(height)}+${Math.round(x)}+${Math.round(y)}`;
  await promisify(execFile)("convert", [file, "-crop", crop, "+repage", file], { timeout: 30000 });
}

/**
 * Drags a resize grip, the window's unless another is given, by (dx, dy) with the real
 * pointer, which may leave the window as a user's does.
 */
export async function dragGripBy(app, dx, dy, grip = By.css("[data-resize-grip]")) {
  const [x, y] = await screenPoint(app, await find(app, grip));
  // The window's grip: the first move prepares the window; the next one, a moment later, sizes it.
  await xdotool(app, [
    "mousemove",
    "--sync",
    String(x),
    String(y),
    "mousedown",
    "1",
    "mousemove",
    String(x + Math.sign(dx)),
    String(y + Math.sign(dy)),
    "sleep",
    "0.5",
    "mousemove",
    String(x + dx),
    String(y + dy),
    "sleep",
    "0.3",
    "mouseup",
    "1",
  ]);
}
