// Acting on the window as a user does: find controls by what they show (their text,
// label, title or placeholder), click, type, and keep a screenshot of each step.
import { mkdirSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { root } from "./harness.mjs";

const requirePeer = createRequire(path.join(root, "tests/peers/package.json"));
const { By, Key, Origin } = requirePeer("selenium-webdriver");
export { Key };

export const screenshotDir = path.join(root, "build/journey");

const quoted = (text) => (text.includes('"') ? `'${text}'` : `"${text}"`);

// A control is named by its accessible label, its title or its own visible text.
const named = (tag, name) =>
  `//${tag}[@aria-label=${quoted(name)} or @title=${quoted(name)} or normalize-space()=${quoted(name)}]`;

async function visible(driver, xpath) {
  for (const element of await driver.findElements(By.xpath(xpath))) {
    if (await element.isDisplayed().catch(() => false)) return element;
  }
  return null;
}

export async function waitUntil(what, check, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check().catch(() => null);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** The shown button with this name; `within` narrows the search to an element's subtree by XPath. */
export const button = (app, name, within = "") =>
  waitUntil(`the button ${name}`, () => visible(app.driver, `${within}${named("button", name)}`));

export const buttonIfShown = (app, name) => visible(app.driver, named("button", name));

export async function click(app, name, within = "") {
  await (await button(app, name, within)).click();
}

/** The shown text field with this placeholder or label. */
export const field = (app, name, index = 0) =>
  waitUntil(`the field ${name}`, async () => {
    const xpath = `//input[@placeholder=${quoted(name)} or @aria-label=${quoted(name)} or @title=${quoted(name)}]`;
    const shown = [];
    for (const element of await app.driver.findElements(By.xpath(xpath))) {
      if (await element.isDisplayed()) shown.push(element);
    }
    return shown[index] ?? null;
  });

/** Replaces a field's text by typing, as a user who selects all and types over it. */
export async function typeInto(app, name, text, { index = 0, submit = false } = {}) {
  const element = await field(app, name, index);
  await element.click();
  // One call per key group: the driver drops what follows a chord in the same call.
  await element.sendKeys(Key.chord(Key.CONTROL, "a"));
  await element.sendKeys(Key.BACK_SPACE);
  if (text !== "") await element.sendKeys(text);
  if (submit) await element.sendKeys(Key.ENTER);
  return element;
}

export const bodyText = (app) => app.driver.findElement(By.css("body")).getText();

export const waitForText = (app, text, timeoutMs) =>
  waitUntil(`the text ${JSON.stringify(text)}`, async () => (await bodyText(app)).includes(text), timeoutMs);

export const waitForNoText = (app, text, timeoutMs) =>
  waitUntil(`${JSON.stringify(text)} to go`, async () => !(await bodyText(app)).includes(text), timeoutMs);

/** Clicks at a point of an element, relative to its centre. */
export async function clickAt(app, element, x, y) {
  await app.driver.actions().move({ origin: element, x, y }).click().perform();
}

export async function wheelOver(app, element, deltaY) {
  await app.driver.actions().scroll(0, 0, 0, deltaY, element).perform();
}

export const find = (app, css) => app.driver.findElement(By.css(css));
export const findAll = (app, css) => app.driver.findElements(By.css(css));
export const byXPath = (app, xpath) => app.driver.findElement(By.xpath(xpath));
export { By, Origin };

/** Keeps what the window shows now as build/journey/<name>.png. */
export async function screenshot(app, name) {
  mkdirSync(screenshotDir, { recursive: true });
  writeFileSync(path.join(screenshotDir, `${name}.png`), Buffer.from(await app.driver.takeScreenshot(), "base64"));
}
