// A new user's whole journey through the product, in the real window, on a fresh data
// directory, acting only on what the screen shows; native dialogs are answered through the
// accessibility bus. The steps build on each other; a screenshot of each is kept in
// build/artifacts/journey-*.png.
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, afterEach, before, describe, test } from "node:test";
import {
  By,
  chartPoints,
  choose,
  click,
  dialogTitled,
  eventually,
  find,
  Key,
  placeholder,
  projectFiles,
  screenshot,
  titled,
} from "./config_flows.mjs";
import { freshHome, launch } from "./harness.mjs";
import { answerMessage, chooseColor, chooseFile } from "./native_dialogs.mjs";
import { startReleaseFeed } from "./release_feed.mjs";
import { clickWithPointer } from "./ui_steps.mjs";

const dirs = freshHome();
let feed;
let app;

const quoted = (text) => (text.includes('"') ? `'${text}'` : `"${text}"`);
/** A shown control named by its accessible label, its title or its own text. */
const named = (name, tag = "button") =>
  By.xpath(`//${tag}[@aria-label=${quoted(name)} or @title=${quoted(name)} or normalize-space(.)=${quoted(name)}]`);
const traceRow = (name) => By.xpath(`//nav//li[.//span[normalize-space(.)=${quoted(name)}]]`);
// Narrow boxes wrap their text: any run of white space counts as one blank.
const pageText = async () => (await app.driver.findElement(By.css("body")).getText()).replace(/\s+/g, " ");
const shows = (text) => eventually(`the text ${JSON.stringify(text)}`, async () => (await pageText()).includes(text));
const showsNot = (text) => eventually(`${JSON.stringify(text)} to go`, async () => !(await pageText()).includes(text));
const isShown = async (locator) => {
  for (const element of await app.driver.findElements(locator)) if (await element.isDisplayed()) return true;
  return false;
};
const press = (name) => click(app, named(name));
/** Points at a trace row, which shows its buttons, and presses one of them. */
async function pressInRow(rowName, name) {
  await app.driver
    .actions()
    .move({ origin: await find(app, traceRow(rowName)) })
    .perform();
  await press(name);
}
/**
 * Replaces a field's text as a user does, looking at it: empty it, type, and see the text
 * stand before going on (on a busy machine a field that saves while typing may lag behind).
 */
async function typeOver(element, text, { enter = false } = {}) {
  await element.click();
  await eventually("the field emptied", async () => {
    await element.sendKeys(Key.chord(Key.CONTROL, "a"));
    await element.sendKeys(Key.BACK_SPACE);
    return (await element.getAttribute("value")) === "";
  });
  await element.sendKeys(text);
  await eventually(`${JSON.stringify(text)} typed`, async () => (await element.getAttribute("value")) === text);
  if (enter) await element.sendKeys(Key.ENTER);
}
const closeDialog = (label) => click(app, By.css(`[role=dialog][aria-label=${label}] [aria-label=Close]`));
const shot = (name) => screenshot(app, `journey-${name}`);

/** Answers the native question that `pressing` (a click under way) raises, and returns its text. */
async function pressAndAnswer(pressing, answer) {
  const text = await answerMessage(app, answer);
  await pressing;
  return text;
}

async function pressAndChooseFile(name, filePath) {
  const pressing = press(name);
  await chooseFile(app, filePath);
  await pressing;
}

const onlyProject = () => JSON.parse(readFileSync(path.join(dirs.dataDir, projectFiles(dirs)[0]), "utf8"));
const settingsFile = () => JSON.parse(readFileSync(path.join(dirs.dataDir, "settings.json"), "utf8"));

async function start() {
  app = await launch({ dirs, env: feed.env });
  await find(app, named("Settings"), 30000);
}

/**
 * Closes the window by its title bar button: the page saves every recording, then the program
 * ends. The display's own pointer presses it: WebDriver's click would still be waiting for
 * its answer when the window goes.
 */
async function closeWindow() {
  await clickWithPointer(app, named("Close"));
  assert.equal(await app.waitForExit(), 0);
  await app.stop();
}

/** Whether the program still answers WebDriver (a native dialog left open may hold it up). */
async function sessionAnswers() {
  const cap = new Promise((resolve) => setTimeout(() => resolve(false), 15000).unref());
  return Promise.race([
    app.driver.getTitle().then(
      () => true,
      () => false,
    ),
    cap,
  ]);
}

/** The chart's grid rectangle, in offsets from the chart element's centre. */
async function overviewPoint(fraction) {
  const chart = await find(app, By.css("[data-testid=live-chart]"));
  const { width, height } = await chart.getRect();
  return { chart, x: Math.round(-width / 2 + 112 + (width - 136) * fraction), y: Math.round(-height / 2 + 60) };
}

async function clickChart(fraction) {
  const { chart, x, y } = await overviewPoint(fraction);
  await app.driver.actions().move({ origin: chart, x, y }).click().perform();
}

/** The theme's fifteen properties as the page computes them now. */
const themeNow = async () =>
  (
    await app.run(`const style = getComputedStyle(document.documentElement);
      return ["50", "200", "300", "400", "500", "800"].map((s) => style.getPropertyValue("--brand-" + s).trim())
        .concat(["surface", "panel", "edge", "edge-strong", "ink-ghost", "ink-faint", "ink-dim", "ink-soft", "ink", "ink-bright"]
          .map((t) => style.getPropertyValue("--" + t).trim()));`)
  ).value;
const brandOf = async (locator) => (await find(app, locator)).getCssValue("color");

before(async () => {
  feed = await startReleaseFeed();
  await start();
});

after(async () => {
  await app?.stop();
  feed?.stop();
  dirs.remove();
});

describe("a new user's journey", () => {
  let recorded;
  let cursors;
  // A step that failed with the program gone or out of reach hands the next step a fresh
  // start on the saved data, so that its own outcome shows instead of a lost session.
  afterEach(async () => {
    if (app.exitStatus() === null && (await sessionAnswers())) return;
    await app.stop();
    await start();
  });

  test("1: the empty state creates a project; its trace shows stopped; the toolbar offers Import, Export and Start", async () => {
    await shows("No project selected");
    await shows("Create a project to start streaming simulated data.");
    await shows("No projects yet");
    assert.equal(await (await find(app, named("Create"))).isEnabled(), false);
    await shot("1a-empty-state");

    await typeOver(await find(app, placeholder("Project name")), "Line 4", { enter: true });
    const row = await find(app, traceRow("Trace 1"));
    assert.match(await (await row.findElement(By.css("span.rounded-full"))).getAttribute("class"), /bg-ink-ghost/);
    // Auto-fold folded the project list when the project opened.
    assert.equal((await pageText()).includes("1 trace"), false);
    await press("Projects");
    await shows("1 trace");
    for (const name of ["Import graph data", "Export graph data", "Start"]) await find(app, named(name));
    await shot("1b-project-created");
  });

  test("2: two variables configured in the variables dialog stream with thresholds, an alarm, cursors A and B, found events and follow", async () => {
    await click(app, titled("Configure variables (add / remove / clone / measure / unit / color)"));
    const addVariable = By.xpath("//div[@role='dialog']//button[normalize-space(.)='Add variable']");
    await click(app, addVariable);
    await click(app, addVariable);
    const all = (locator) => app.driver.findElements(locator);
    await eventually("two variables", async () => (await all(dialogTitled("Display name"))).length === 2);
    const [reactorName, flowName] = await all(dialogTitled("Display name"));
    await typeOver(reactorName, "Reactor");
    await typeOver(flowName, "Flow");
    const [reactorAlias, flowAlias] = await all(placeholder("source variable id"));
    await typeOver(reactorAlias, "reactor_temp");
    await typeOver(flowAlias, "flow_rate");
    const warn = dialogTitled("Warning threshold — flagged amber while the live value is at or above it (empty = off)");
    const crit = dialogTitled("Critical threshold — flagged red while the live value is at or above it (empty = off)");
    // The simulated reactor runs at 72 ± 18 and the flow between 20 and 60: both stand at warn all along.
    await typeOver((await all(warn))[0], "50");
    await typeOver((await all(crit))[0], "95");
    await typeOver((await all(warn))[1], "20");
    // The flow's row spans 0 to 100, so its threshold line is in view.
    await typeOver(
      (
        await all(
          dialogTitled("Min — overrides the unit's range for this variable's row (per-row graph only; empty = auto)"),
        )
      )[1],
      "0",
    );
    await typeOver(
      (
        await all(
          dialogTitled("Max — overrides the unit's range for this variable's row (per-row graph only; empty = auto)"),
        )
      )[1],
      "100",
    );
    await (await all(dialogTitled("Shown in the overview graph — click to move to the per-row graph")))[1].click();
    await eventually("the project saved with both variables", () => {
      const [reactor, flow] = onlyProject().traces[0].variables;
      return (
        reactor?.name === "Reactor" &&
        flow?.name === "Flow" &&
        reactor.alias === "reactor_temp" &&
        reactor.warnThreshold === 50 &&
        reactor.critThreshold === 95 &&
        flow?.alias === "flow_rate" &&
        flow.warnThreshold === 20 &&
        flow.maxOverride === 100 &&
        flow.area === "perRow"
      );
    });
    await shot("2a-variables-dialog");
    await closeDialog("Variables");

    await press("Start");
    await find(app, named("Stop"));
    await shows("LIVE · 100 ms");
    await eventually(
      "both lines drawn",
      async () => {
        const points = await chartPoints(app);
        return points.Reactor > 5 && points.Flow > 5;
      },
      30000,
    );
    const badge = await eventually("the alarm badge", async () => {
      const found = await app.driver.findElements(By.xpath("//*[starts-with(@title, 'Reactor: latest ')]"));
      return found[0];
    });
    assert.equal(await badge.getText(), "2");
    assert.match(
      await badge.getAttribute("title"),
      /^Reactor: latest [\d.]+ ≥ warn threshold 50\nFlow: latest [\d.]+ ≥ warn threshold 20$/,
    );
    assert.match(await badge.getAttribute("class"), /text-amber-300/);

    await press("Measure");
    await clickChart(0.3);
    await clickChart(0.7);
    const delta = await eventually("Δt between A and B", async () => {
      const text = (await (await find(app, titled("Time delta between the two reference lines"))).getText()).replace(
        /\s+/g,
        " ",
      );
      return /^Δt (\d+\.\d{3} s|\d+ ms)$/.test(text) && text;
    });
    const text = await pageText();
    cursors = [text.match(/A (\d\d:\d\d:\d\d\.\d{3})/)?.[1], text.match(/B (\d\d:\d\d:\d\d\.\d{3})/)?.[1], delta];
    assert.ok(cursors[0] && cursors[1], text);
    await press("Measure");
    await shot("2b-streaming-with-cursors");

    await press("Find events");
    const value = await find(app, placeholder("value"));
    await typeOver(value, "72", { enter: true });
    const firstEvent = await eventually(
      "events of Reactor > 72",
      async () => {
        await value.sendKeys(Key.ENTER);
        return (await app.driver.findElements(titled("Center the chart on this event")))[0];
      },
      30000,
    );
    await shows("· Reactor > 72");
    await firstEvent.click();
    await find(app, named("Follow"));
    await shot("2c-found-events");
    await press("Follow");
    await eventually("follow on again", async () => !(await isShown(named("Follow"))));

    await press("Stop");
    await find(app, named("Start"));
    recorded = await chartPoints(app);
  });

  test("3: after a restart the project, the trace, its recording and the saved cursors come back", async () => {
    await closeWindow();
    await start();
    await find(app, traceRow("Trace 1"));
    await eventually("the recording drawn", async () => {
      const points = await chartPoints(app);
      return points.Reactor >= recorded.Reactor && points.Flow >= recorded.Flow;
    });
    await shows(`A ${cursors[0]}`);
    await shows(`B ${cursors[1]}`);
    await shows(cursors[2]);
    await shot("3-restarted");
  });

  test("4: export, a second trace, import after the question, clone and delete; the only trace stays; a project is deleted after the question", async () => {
    const exported = path.join(dirs.home, "line4.trc");
    await pressAndChooseFile("Export graph data", exported);
    await eventually("the exported file", () => existsSync(exported));
    assert.deepEqual(
      JSON.parse(readFileSync(exported, "utf8")).variables.map((v) => v.name),
      ["Reactor", "Flow"],
    );

    await press("Add");
    await find(app, traceRow("Trace 2"));
    const importing = press("Import graph data");
    await chooseFile(app, exported);
    assert.equal(
      await answerMessage(app, "OK"),
      'Import graph data into "Trace 2"? This replaces its current variables and data.',
    );
    await importing;
    await eventually("the imported lines in Trace 2", async () => (await chartPoints(app)).Reactor > 0);
    assert.deepEqual(
      onlyProject().traces[1].variables.map((v) => v.alias),
      ["reactor_temp", "flow_rate"],
    );

    await pressInRow("Trace 2", "Clone Trace 2");
    await find(app, traceRow("Trace 2 (copy)"));
    assert.equal(
      await pressAndAnswer(pressInRow("Trace 2 (copy)", "Delete Trace 2 (copy)"), "OK"),
      'Delete trace "Trace 2 (copy)"?',
    );
    await eventually("the copy gone", async () => !(await isShown(traceRow("Trace 2 (copy)"))));
    await pressAndAnswer(pressInRow("Trace 2", "Delete Trace 2"), "OK");
    await eventually("one trace left", () => onlyProject().traces.length === 1);
    await shot("4a-traces");

    // The only trace: no question, nothing deleted. The next question to show is the
    // project's, and by then the trace is still there.
    await pressInRow("Trace 1", "Delete Trace 1");
    // The project list folded itself when the project reopened at start.
    await press("Projects");
    assert.equal(await pressAndAnswer(press("Delete Line 4"), "Cancel"), 'Delete project "Line 4"?');
    await find(app, traceRow("Trace 1"));
    assert.equal(onlyProject().traces.length, 1);
    assert.equal(projectFiles(dirs).length, 1);
    await pressAndAnswer(press("Delete Line 4"), "OK");
    await shows("No project selected");
    await eventually("the project file gone", () => projectFiles(dirs).length === 0);
    await shot("4b-project-deleted");
  });

  test("5: settings: the accent recolours the window at once, a custom colour and back; a measure is created, used and refused deletion; the release check", async () => {
    await typeOver(await find(app, placeholder("Project name")), "Line 5", { enter: true });
    await find(app, traceRow("Trace 1"));
    await click(app, titled("Configure variables (add / remove / clone / measure / unit / color)"));
    await click(app, By.xpath("//div[@role='dialog']//button[normalize-space(.)='Add variable']"));
    await closeDialog("Variables");

    const sky = await themeNow();
    const brandText = By.xpath("//span[normalize-space(.)='QX']");
    const skyBrand = await brandOf(brandText);
    await press("Settings");
    await shows("Auto-fold the project list");
    await press("Accent color: emerald");
    assert.equal(await brandOf(brandText), "rgb(52, 211, 153)");
    await eventually("emerald saved", () => settingsFile().accent === "emerald");
    await shot("5a-emerald");

    const choosing = press("Accent color: blue");
    await chooseColor(app, "Red");
    await choosing;
    await eventually(
      "a red custom accent",
      () => settingsFile().accent === "custom" && settingsFile().customAccent !== "#3b82f6",
    );
    assert.notDeepEqual(await themeNow(), sky);
    await press("Accent color: sky");
    assert.deepEqual(await themeNow(), sky);
    assert.equal(await brandOf(brandText), skyBrand);
    await press("Accent color: emerald");

    await press("Measures");
    await press("+ Add");
    await typeOver(await find(app, placeholder("Measure name")), "Torque");
    await typeOver(await find(app, placeholder("e.g. °C")), "Nm");
    await typeOver((await app.driver.findElements(placeholder("auto")))[1], "500", { enter: true });
    await shows("Nm(auto…500)");
    await closeDialog("Settings");
    await click(app, titled("Configure variables (add / remove / clone / measure / unit / color)"));
    // The only custom measure is the last choice of a list that scrolls: the keyboard reaches it.
    const measureChoice = await find(app, dialogTitled("Measure (app-level)"));
    await measureChoice.click();
    await find(app, By.css("[role=listbox]"));
    for (let i = 0; i < 12; i++) await measureChoice.sendKeys(Key.ARROW_DOWN);
    await measureChoice.sendKeys(Key.ENTER);
    await eventually("Torque chosen", async () => (await measureChoice.getAttribute("textContent")) === "Torque");
    await eventually("the unit list open", async () =>
      (await find(app, dialogTitled("Unit (from the assigned measure)"))).isEnabled(),
    );
    await choose(app, dialogTitled("Unit (from the assigned measure)"), "Nm");
    await eventually("the variable on Torque in Nm", () => {
      const [variable] = onlyProject().traces[0].variables;
      return variable.measureId === "torque" && variable.unit === "Nm";
    });
    await closeDialog("Variables");
    await press("Settings");
    await press("Measures");
    const torque = By.xpath("//li[.//span[normalize-space(.)='Torque']]//button[normalize-space(.)='Delete']");
    await click(app, torque);
    await shows("is used by");
    await find(app, torque);
    await shot("5b-measure-refused");

    writeFileSync(
      path.join(dirs.home, "feed.json"),
      JSON.stringify([
        {
          tag_name: "0.2.0",
          name: "Spring <b>release</b>",
          body: "<img src=x onerror=alert(1)>Faster charts",
          draft: false,
          prerelease: false,
          html_url: "https://forge.test/0.2.0",
          assets: [{ name: "korvanqx.deb", browser_download_url: "https://forge.test/korvanqx.deb" }],
        },
      ]),
    );
    await feed.serve(`list ${path.join(dirs.home, "feed.json")}`);
    await press("Updates");
    await press("Check for updates");
    await shows("Version 0.2 is available (you have 0.1).");
    await shows("<img src=x onerror=alert(1)>Faster charts");
    await shows("Spring <b>release</b>");
    await find(app, named("Download"));
    await find(app, named("Release page"));
    await find(app, titled("Settings — update available"));
    await shot("5c-update-available");
    await closeDialog("Settings");
    // With an update known, the dialog opens on Updates.
    await press("Settings — update available");
    await find(app, By.xpath("//h3[normalize-space(.)='Updates']"));
    await closeDialog("Settings");
  });

  test("6: the sidebar hides and shows; the variables dialog open at exit reopens after a restart, in the chosen accent", async () => {
    await press("Hide sidebar");
    await eventually("the sidebar gone", async () => !(await isShown(traceRow("Trace 1"))));
    await shot("6a-sidebar-hidden");
    await press("Show sidebar");
    await find(app, traceRow("Trace 1"));

    await click(app, titled("Configure variables (add / remove / clone / measure / unit / color)"));
    await find(app, By.css("[role=dialog][aria-label=Variables]"));
    await eventually("the open dialog remembered", () => settingsFile().lastConfigTraceId !== null);
    await app.stop();
    await start();
    await find(app, By.css("[role=dialog][aria-label=Variables]"));
    assert.equal(await brandOf(By.xpath("//span[normalize-space(.)='QX']")), "rgb(52, 211, 153)");
    await shot("6b-dialog-reopened");
  });
});
