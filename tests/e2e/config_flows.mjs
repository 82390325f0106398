// What the configuration window tests do as a user: find controls by their labels,
// titles, placeholders and texts, type and click. Projects are laid into the data
// directory before the program starts; outcomes are checked on disk.
import { randomUUID } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { By, Key } from "../peers/node_modules/selenium-webdriver/index.js";
import { byPlaceholder, click, find, hitAtCentreScript, keepScreenshot } from "./ui_steps.mjs";

export { By, Key, click, find };
export const placeholder = byPlaceholder;
// Titles here may hold double quotes (a JSON path, a node id example).
export const titled = (title) => By.css(`[title=${JSON.stringify(title)}]`);

const waitMs = 15000;

/**
 * Writes a project with a trace of `source` (a partial SourceConfig; the core fills the rest)
 * that shows `variables`; with `traceCount`, more traces of that source follow it, "Trace 2"
 * on, without variables.
 */
export function writeProject(
  dirs,
  { name = "Plant", traceName = "Trace 1", source, variables = [], settings, traceCount = 1 } = {},
) {
  const projectId = randomUUID();
  const traceId = randomUUID();
  const now = Date.now();
  mkdirSync(dirs.dataDir, { recursive: true });
  const more = Array.from({ length: traceCount - 1 }, (_, i) => ({
    id: randomUUID(),
    name: `Trace ${i + 2}`,
    source,
    variables: [],
  }));
  const project = {
    id: projectId,
    name,
    traces: [{ id: traceId, name: traceName, source, variables }, ...more],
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

/** The file names of the projects saved in the data directory (beside them lie the measures and the settings). */
export const projectFiles = (dirs) =>
  readdirSync(dirs.dataDir).filter(
    (file) => file.endsWith(".json") && file !== "measures.json" && file !== "settings.json",
  );

/** A control with this title inside the variables dialog (the sidebar repeats some titles). */
export const dialogTitled = (title) => By.css(`[role=dialog][aria-label=Variables] [title=${JSON.stringify(title)}]`);
export const withText = (text, tag = "*") => By.xpath(`//${tag}[normalize-space(.)=${xpathText(text)}]`);
/** The input of a connector field by the field's name. */
export const field = (label) => By.xpath(`//label[span[1][normalize-space(.)=${xpathText(label)}]]//input`);

function xpathText(text) {
  if (!text.includes("'")) return `'${text}'`;
  return `concat(${text
    .split("'")
    .map((part) => `'${part}'`)
    .join(`, "'", `)})`;
}

/**
 * Replaces the text of a field found among several: erase what is there, then type.
 * (Select-all with Ctrl was not always taken while other windows shared the display.)
 */
export async function retype(element, text, { enter = false } = {}) {
  const old = (await element.getAttribute("value")) ?? "";
  await element.sendKeys(Key.END, ...Array(old.length).fill(Key.BACK_SPACE), text, ...(enter ? [Key.ENTER] : []));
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

/** Keeps what the window shows as build/artifacts/<name>.png (kept by CI). */
export const screenshot = (app, name) => keepScreenshot(app, `${name}.png`);

/** The lines of the live messages view, read at one moment (they come and go at the stream's pace). */
export async function logTexts(app) {
  const result = await app.run(
    `return [...document.querySelectorAll("[data-testid=live-messages-log] > div")].map((line) => line.textContent);`,
  );
  return result.ok ? result.value : [];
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

/** Page-script source that defines `shown(element)`: whether the window shows it at its centre, covered by nothing. */
const shownScript = `${hitAtCentreScript}
  const shown = (element) => hitAtCentre(element) === element;`;

/** Whether the last source row's Id cell is in view and covered by nothing. */
export async function lastSourceRowShown(app) {
  const result = await app.run(`${shownScript}
    return shown([...document.querySelectorAll("[role=dialog] input[aria-label=Id]")].at(-1));`);
  return result.ok && result.value;
}

/** The bordered box of the variables dialog's source table: its rows, then "Add variable". */
export const sourceTableBox = By.xpath(
  "(//div[@role='dialog'][@aria-label='Variables']//button[normalize-space(.)='Add variable'])[1]/../..",
);

// Page-script source that defines `box`, the element `sourceTableBox` finds.
const sourceBoxScript = `
  const add = [...document.querySelectorAll("[role=dialog][aria-label=Variables] button")].find(
    (button) => button.textContent.trim() === "Add variable");
  const box = add.parentElement.parentElement;`;

/** How far the source table's rows are scrolled, and whether to their end. */
export async function sourceRowsScrolled(app) {
  const result = await app.run(`${sourceBoxScript}
    const rows = [...box.querySelectorAll("*")].find((element) => getComputedStyle(element).overflowY === "auto");
    return { top: rows.scrollTop, atEnd: rows.scrollTop + rows.clientHeight >= rows.scrollHeight - 1 };`);
  return result.ok ? result.value : null;
}

/**
 * The source table's column headers with these texts: for each, whether it is shown covered
 * by nothing, and how far below the top of the table's box it stands.
 */
export async function sourceHeadersShown(app, texts) {
  const result = await app.run(
    `${shownScript}${sourceBoxScript}
    return args[0].map((text) => {
      const header = [...box.querySelectorAll("span")].find((span) => span.textContent === text);
      const belowTop = header.getBoundingClientRect().top - box.getBoundingClientRect().top;
      return { text, shown: shown(header), belowTop: Math.round(belowTop) };
    });`,
    texts,
  );
  return result.ok ? result.value : [];
}

/** A row of the OPC UA browser's listing by its name. */
export const browserRow = (name) => By.xpath(`//tr/td[1][normalize-space(.)='${name}']`);

/** The OPC UA browser's breadcrumb, without blanks. */
export const browsePath = async (app) =>
  (await textOf(app, By.css("nav[aria-label='Browse path']"))).replace(/\s+/g, "");

// Drills into a row of the OPC UA browser as a user does, by a double-click, and again when
// the two clicks came too far apart to count as one (a loaded display). Pointer actions do
// not scroll: the row is brought into view first, as a user's wheel would.
export async function drillInto(app, name) {
  for (let attempt = 1; ; attempt += 1) {
    const element = await find(app, browserRow(name));
    await app.driver.executeScript("arguments[0].scrollIntoView({ block: 'center' })", element);
    await app.driver.actions().move({ origin: element }).doubleClick().perform();
    try {
      // Long enough for a loaded machine to show the next level: a second double-click
      // after it would find the row gone.
      return await eventually(
        `the breadcrumb to reach ${name}`,
        async () => (await browsePath(app)).includes(`›${name}`),
        15000,
      );
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}
