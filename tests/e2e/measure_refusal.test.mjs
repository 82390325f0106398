// A refused measure in the window at its smallest, 1100 x 640, as a new user meets it: the
// eight standard measures make the list longer than the settings dialog, and the reason
// for a refusal stands under the list. Each Save that the core refuses brings the reason
// into view, also when the user scrolled back up and presses Save again. Screenshots of
// each refusal are kept in build/artifacts/.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import { By, click, eventually } from "./config_flows.mjs";
import {
  buttonWithText,
  byLabel,
  byPlaceholder,
  inViewScript,
  keepScreenshot,
  painted,
  typeInto,
  wheelUpOver,
} from "./ui_steps.mjs";

let app;
before(async () => {
  app = await launch();
});
after(() => app?.stop());

const inPage = async (body, ...args) => {
  const result = await app.run(body, ...args);
  if (!result.ok) throw new Error(`page script failed: ${result.error}`);
  return result.value;
};

const save = By.css("[role=dialog][aria-label=Settings] [aria-label=Save]");
const measureList = By.xpath("//div[@role='dialog'][@aria-label='Settings']//ul/parent::div");

/** Whether the reason (null while it is not shown), the editor's name field and the dialog's Close are in view. */
const inViewNow = (reason) =>
  inPage(
    `${inViewScript}
    const dialog = document.querySelector("[role=dialog][aria-label=Settings]");
    const shown = [...dialog.querySelectorAll("p")].find((line) => line.textContent === args[0]);
    return {
      reason: shown ? inView(shown) : null,
      nameField: inView(dialog.querySelector("[placeholder='Measure name']")),
      close: inView(dialog.querySelector("[aria-label=Close]")),
    };`,
    reason,
  );

async function assertReasonInView(reason) {
  await eventually(`"${reason}" in view`, async () => (await inViewNow(reason)).reason);
  assert.equal((await inViewNow(reason)).close, true, "the dialog's header left the view");
}

/** Scrolls the list back up with the wheel, as a user does to find the editor again. */
async function scrollUpToEditor() {
  await eventually("the editor's name field in view", async () => {
    if ((await inViewNow(null)).nameField) return true;
    await wheelUpOver(app, measureList, 3);
    return false;
  });
}

async function shot(name) {
  await painted(app);
  await keepScreenshot(app, `${name}.png`);
}

const refusals = [
  {
    refused: "a new measure without a name",
    edit: () => typeInto(app, byLabel("Unit 1"), "Nm"),
    reason: "measure name must not be empty",
  },
  {
    refused: "a min above the max",
    edit: async () => {
      await typeInto(app, byPlaceholder("Measure name"), "Torque");
      await typeInto(app, byLabel("Min of unit 1"), "10");
      await typeInto(app, byLabel("Max of unit 1"), "5");
    },
    reason: "unit max must be greater than unit min",
  },
  {
    refused: "a repeated unit",
    edit: async () => {
      await typeInto(app, byLabel("Max of unit 1"), "");
      await click(app, buttonWithText("+ Add unit"));
      await typeInto(app, byLabel("Unit 2"), "Nm");
    },
    reason: "measure units must be non-empty and unique",
  },
];

describe("a refused measure in the window at 1100 x 640", () => {
  before(async () => {
    const { width, height } = await app.driver.manage().window().getRect();
    assert.deepEqual([width, height], [1100, 640]);
    await click(app, byLabel("Settings"));
    await click(app, buttonWithText("Measures"));
    await click(app, buttonWithText("+ Add"));
  });

  for (const [index, { refused, edit, reason }] of refusals.entries()) {
    it(`${refused}: Save shows why, and again after the user scrolled back up`, async () => {
      await edit();
      await click(app, save);
      await assertReasonInView(reason);
      await shot(`measure-refused-${index + 1}`);

      await scrollUpToEditor();
      assert.equal((await inViewNow(reason)).reason, false, "the list no longer outgrows the dialog");
      await click(app, save);
      await assertReasonInView(reason);
    });
  }
});
