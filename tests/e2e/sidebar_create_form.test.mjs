// The sidebar's create form in the window at its smallest, 1100 x 640, with a project of five
// traces whose first trace shows nine graph variables and every section unfolded: the sections
// fill more than the sidebar's height, and the form opens over none of them. Each field and
// button of the form takes the real pointer; Cancel closes it, and a typed name with Create
// makes the project. A screenshot of the open form is kept in build/artifacts/.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import { By, eventually, projectFiles, textOf, writeProject } from "./config_flows.mjs";
import {
  buttonWithText,
  byPlaceholder,
  clickWithPointer,
  find,
  hitAtCentreScript,
  inViewScript,
  keepScreenshot,
  painted,
} from "./ui_steps.mjs";

const variables = Array.from({ length: 9 }, (_, i) => ({
  id: `v-${i + 1}`,
  name: `Signal ${i + 1}`,
  alias: "speed",
  area: "overview",
  color: "#38bdf8",
  visible: true,
}));

let app;
before(async () => {
  app = await launch({
    prepare: (dirs) => writeProject(dirs, { source: { kind: "sim" }, variables, traceCount: 5 }),
  });
});
after(() => app?.stop());

const inPage = async (body) => {
  const result = await app.run(body);
  if (!result.ok) throw new Error(`page script failed: ${result.error}`);
  return result.value;
};

const foldButton = (label) => By.xpath(`//aside//button[@aria-expanded][normalize-space()='${label}']`);
const formButton = (text) => By.xpath(`//aside//form//button[normalize-space()='${text}']`);
const projectEntry = (name) => By.xpath(`//aside//li[.//span[normalize-space()='${name}']]`);
const selectedTrace = By.xpath("//aside//li[@aria-current='true']");
const projectName = byPlaceholder("Project name");

const formShown = async () => (await app.driver.findElements(projectName)).length > 0;
const isUnfolded = async (label) =>
  (await (await find(app, foldButton(label))).getAttribute("aria-expanded")) === "true";

/** For each field and button of the form: whether it lies in view, and what the pointer hits at its centre. */
const formControls = () =>
  inPage(`${inViewScript}${hitAtCentreScript}
    return [...document.querySelectorAll("aside form input, aside form button")].map((control) => {
      const hit = hitAtCentre(control);
      return {
        control: control.placeholder || control.textContent.trim(),
        inView: inView(control),
        hit: hit === control ? "itself" : (hit?.textContent.trim().slice(0, 40) ?? null),
      };
    });`);

const savedNames = () =>
  projectFiles(app.dirs).map((file) => JSON.parse(readFileSync(path.join(app.dirs.dataDir, file), "utf8")).name);

describe("the sidebar's create form at 1100 x 640 beside five traces and nine variables", () => {
  before(async () => {
    const { width, height } = await app.driver.manage().window().getRect();
    assert.deepEqual([width, height], [1100, 640]);
    await find(app, By.xpath("//aside//span[normalize-space()='Signal 9']"));
    // Auto-fold folds the project list as the project opens; the user unfolds it again.
    await eventually("the project list folded", async () => !(await isUnfolded("Projects")));
    await clickWithPointer(app, foldButton("Projects"));
    for (const label of ["Projects", "Traces", "Variables"]) {
      await eventually(`${label} unfolded`, () => isUnfolded(label));
    }
  });

  it("opens over no section: each field and button is in view and what the pointer hits at its centre", async () => {
    await clickWithPointer(app, buttonWithText("New"));
    await eventually("the form", formShown);
    assert.deepEqual(await formControls(), [
      { control: "Project name", inView: true, hit: "itself" },
      { control: "Description (optional)", inView: true, hit: "itself" },
      { control: "Cancel", inView: true, hit: "itself" },
      { control: "Create", inView: true, hit: "itself" },
    ]);
    await painted(app);
    await keepScreenshot(app, "sidebar-create-form.png");
  });

  it("Cancel under the real pointer closes the form and selects no trace", async () => {
    await clickWithPointer(app, formButton("Cancel"));
    await eventually("the form closed", async () => !(await formShown()));
    assert.equal(await textOf(app, selectedTrace), "Trace 1");
  });

  it("a name typed into Project name and Create under the real pointer make the project", async () => {
    await clickWithPointer(app, buttonWithText("New"));
    await clickWithPointer(app, projectName);
    await app.driver.actions().sendKeys("Line B").perform();
    await eventually(
      "the typed name",
      async () => (await (await find(app, projectName)).getAttribute("value")) === "Line B",
    );
    await clickWithPointer(app, formButton("Create"));
    await find(app, projectEntry("Line B"));
    await eventually("Line B saved", () => savedNames().includes("Line B"));
  });
});
