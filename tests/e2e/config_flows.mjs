// What the configuration window tests do as a user: find controls by their labels,
// titles, placeholders and texts, type and click. Projects are laid into the data
// directory before the program starts; outcomes are checked on disk.
import { randomUUID } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { By, Key, until } from "../peers/node_modules/selenium-webdriver/index.js";
import { root } from "./harness.mjs";

export { By, Key };

const waitMs = 15000;

/** Writes a project with one trace of `source` (a partial SourceConfig; the core fills the rest). */
export function writeProject(dirs, { name = "Plant", traceName = "Trace 1", source, variables = [], settings } = {}) {
  const projectId = randomUUID();
  const traceId = randomUUID();
  const now = Date.now();
  mkdirSync(dirs.dataDir, { recursive: true });
  const project = {
    id: projectId,
    name,
    traces: [{ id: traceId, name: traceName, source, variables }],
    createdAt: now,
    updatedAt: now,
  };
  writeFileSync(path.join(dirs.dataDir, `${projectId}.json`), JSON.stringify(project, null, 2));
  if (settings) writeFileSync(path.join(dirs.dataDir, "settings.json"), JSON.stringify(settings(traceId), null, 2));
  return { projectId, traceId };
}

export function readProject(app, projectId) {
  return JSON.parse(readFileSync(path.join(app.dirs.dataDir, `${projectId}.json`), "utf8"));
}

export const titled = (title) => By.css(`[title=${JSON.stringify(title)}]`);
/** A control with this title inside the variables dialog (the sidebar repeats some titles). */
export const dialogTitled = (title) => By.css(`[role=dialog][aria-label=Variables] [title=${JSON.stringify(title)}]`);
export const withText = (text, tag = "*") => By.xpath(`//${tag}[normalize-space(.)=${xpathText(text)}]`);
export const placeholder = (text) => By.css(`[placeholder=${JSON.stringify(text)}]`);
/** The input of a connector field by the field's name. */
export const field = (label) => By.xpath(`//label[span[1][normalize-space(.)=${xpathText(label)}]]//input`);

function xpathText(text) {
  if (!text.includes("'")) return `'${text}'`;
  return `concat(${text.split("'").map((part) => `'${part}'`).join(`, "'", `)})`;
}

export async function find(app, locator, timeoutMs = waitMs) {
  const element = await app.driver.wait(until.elementLocated(locator), timeoutMs, `nothing matches ${locator}`);
  await app.driver.wait(until.elementIsVisible(element), timeoutMs);
  return element;
}

export async function click(app, locator) {
  const element = await find(app, locator);
  await element.click();
  return element;
}

/** Replaces the field's text as a user does: select all, then type (or delete). */
export async function typeInto(element, text, { enter = false } = {}) {
  await element.click();
  await element.sendKeys(Key.CONTROL, "a");
  await element.sendKeys(text === "" ? Key.BACK_SPACE : text);
  if (enter) await element.sendKeys(Key.ENTER);
}

export async function choose(app, dropdown, label) {
  const button = dropdown instanceof By ? await find(app, dropdown) : dropdown;
  await button.click();
  await click(app, By.xpath(`//div[@role='listbox']/div[@role='option'][normalize-space(.)=${xpathText(label)}]`));
}

export const configureButton = titled("Configure variables (add / remove / clone / measure / unit / color)");

export async function openVariablesDialog(app) {
  await click(app, configureButton);
  return find(app, By.css("[role=dialog][aria-label=Variables]"));
}

export async function expandConnector(app) {
  await click(app, By.xpath("//button[span[normalize-space(.)='Connector']]"));
}

/** Polls until `check` answers a truthy value, which is returned. */
export async function eventually(what, check, timeoutMs = waitMs) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export const textOf = (app, locator) => find(app, locator).then((element) => element.getAttribute("textContent"));

export const screenshotDir = path.join(root, "build/window-screenshots");

/** Keeps what the window shows as build/window-screenshots/<name>.png. */
export async function screenshot(app, name) {
  mkdirSync(screenshotDir, { recursive: true });
  writeFileSync(path.join(screenshotDir, `${name}.png`), Buffer.from(await app.driver.takeScreenshot(), "base64"));
}

/** The number of points the chart draws per series name (read from the chart, after the fact). */
export async function chartPoints(app) {
  const result = await app.run(
    `const chart = window.__korvanqx.echarts.getInstanceByDom(document.querySelector("[data-testid=live-chart]"));
     if (!chart) return {};
     return Object.fromEntries((chart.getOption().series ?? []).map((s) => [s.name, (s.data ?? []).length]));`,
  );
  return result.ok ? result.value : {};
}
