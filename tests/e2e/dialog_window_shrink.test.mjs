// A dialog enlarged by its grip in a full-screen window, and the window made small again
// while the dialog is open: the box shrinks with the window, so its Close stays on the page
// and closes it (nothing else does).
import assert from "node:assert/strict";
import { afterEach, beforeEach, describe, test } from "node:test";
import { By, eventually, openVariablesDialog, writeProject } from "./config_flows.mjs";
import { launch } from "./harness.mjs";
import { byLabel, click, clickWithPointer, dragGripBy, find, hitAtCentreScript } from "./ui_steps.mjs";

// A program of its own for each dialog: a dialog left open by a failure covers the other's button.
let app;
beforeEach(async () => {
  app = await launch({ prepare: (dirs) => writeProject(dirs, { source: { kind: "sim" } }) });
});
afterEach(() => app?.stop());

const dialogs = [
  { name: "Settings", open: () => click(app, byLabel("Settings")) },
  { name: "Variables", open: () => openVariablesDialog(app) },
];

/**
 * Sets the window's size and waits until the page is laid out at it. Through the driver: the
 * title bar's double press cannot maximise a window that is not resizable outside a grip
 * drag, and the open dialog covers the window's grip.
 */
async function sizeWindow(rect) {
  await app.driver.manage().window().setRect(rect);
  await eventually(`a ${rect.width} x ${rect.height} page`, async () => {
    const { value } = await app.run("return [innerWidth, innerHeight];");
    return value[0] === rect.width && value[1] === rect.height;
  });
}

/** Whether the window shows this control at its centre, not something over it or nothing. */
async function showsAtCentre(control) {
  const { value } = await app.run(
    `${hitAtCentreScript}
     return args[0].contains(hitAtCentre(args[0]));`,
    control,
  );
  return value;
}

describe("a dialog enlarged in a full-screen window, the window then made small", () => {
  for (const { name, open } of dialogs) {
    test(`${name}: Close stays on the page and closes the dialog`, async () => {
      const small = await app.driver.manage().window().getRect();
      assert.deepEqual([small.width, small.height], [1100, 640]);
      await sizeWindow({ x: 0, y: 0, width: 1920, height: 1080 });
      await open();
      const dialog = By.css(`[role=dialog][aria-label=${name}]`);
      const opened = await (await find(app, dialog)).getRect();
      // Wider and taller than a 1100 x 640 window leaves room for.
      await dragGripBy(app, 300, 170, By.css(`[role=dialog][aria-label=${name}] [title='Drag to resize']`));
      await eventually("the enlarged box", async () => {
        const box = await (await find(app, dialog)).getRect();
        return box.width >= opened.width + 290 && box.height >= opened.height + 160;
      });

      await sizeWindow(small);
      const close = By.css(`[role=dialog][aria-label=${name}] [aria-label=Close]`);
      await eventually("Close shown on the page", async () => showsAtCentre(await find(app, close)));
      await clickWithPointer(app, close);
      await eventually("the dialog closed", async () => (await app.driver.findElements(dialog)).length === 0);
    });
  }
});
