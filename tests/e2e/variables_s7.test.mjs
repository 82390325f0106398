// An S7 trace against the snap7 server of the tests: table rows edited to a data block,
// an offset and a type read the right values once started. The dialog that was open
// when the program last closed is open again at start. With six rows scrolled in the
// table's box, the column headers stay in view above them.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { launch } from "./harness.mjs";
import {
  By,
  chartPoints,
  choose,
  click,
  dialogTitled,
  eventually,
  expandConnector,
  find,
  lastSourceRowShown,
  logTexts,
  readProject,
  screenshot,
  sourceHeadersShown,
  sourceRowsScrolled,
  sourceTableBox,
  titled,
  retype,
  writeProject,
} from "./config_flows.mjs";
import { startS7Server } from "./peers.mjs";
import { wheelDownOver, wheelUpOver } from "./ui_steps.mjs";

// An address of its own on port 102, apart from the unit tests' addresses.
const plcAddress = "127.0.0.18";
// DB 5: INT 1234 at 0, REAL 42.5 at 4, a byte with bit 3 set at 8.
const db5 = "04d20000" + "422a0000" + "08";

let plc;
let app;
let ids;

before(async () => {
  plc = await startS7Server(plcAddress, { 5: db5 });
  app = await launch({
    prepare: (dirs) =>
      (ids = writeProject(dirs, { source: { kind: "s7" }, settings: (traceId) => ({ lastConfigTraceId: traceId }) })),
  });
});
after(async () => {
  await app?.stop();
  await plc?.stop();
});

const trace = () => readProject(app, ids.projectId).traces[0];
const cells = (label) => app.driver.findElements(By.css(`[role=dialog] input[aria-label='${label}']`));
const rowCount = async () => (await cells("Id")).length;

async function addRow() {
  const before = await rowCount();
  await click(app, By.xpath("(//div[@role='dialog']//button[normalize-space(.)='Add variable'])[1]"));
  await eventually("a new row", async () => (await rowCount()) === before + 1);
}

async function setCell(label, row, text) {
  await retype((await cells(label))[row], text, { enter: true });
}

/** Turns the wheel over the rows a notch at a time, each once the one before has taken effect, until `reached`. */
async function wheelRows(turn, what, reached) {
  let lastTop = null;
  await eventually(what, async () => {
    const scrolled = await sourceRowsScrolled(app);
    if (reached(scrolled)) return true;
    if (scrolled.top === lastTop) await turn(app, sourceTableBox, 1);
    lastTop = scrolled.top;
    return false;
  });
}

describe("an S7 trace against a real PLC server", () => {
  it("opens the dialog that was open when the program last closed", async () => {
    await find(app, By.css("[role=dialog][aria-label=Variables]"));
  });

  it("edits rows to a data block, offset, type and bit, refusing what does not fit", async () => {
    await expandConnector(app);
    await retype(await find(app, By.xpath("//label[span[1][normalize-space(.)='Host']]//input")), plcAddress, {
      enter: true,
    });
    await eventually("the PLC address on disk", () => trace().source.s7.host === plcAddress);
    await addRow();
    assert.equal(await (await cells("Bit"))[0].isEnabled(), false, "Bit is only for bool");
    await setCell("DB", 0, "5");
    await setCell("Offset", 0, "4");
    await eventually(
      "row 1 on disk",
      () => trace().source.s7.variables[0]?.db === 5 && trace().source.s7.variables[0].offset === 4,
    );

    await addRow();
    await setCell("DB", 1, "4.5");
    await choose(app, (await app.driver.findElements(dialogTitled("S7 data type read from the DB")))[1], "int");
    await eventually(
      "row 2 on disk",
      () => trace().source.s7.variables[1]?.db === 5 && trace().source.s7.variables[1].dataType === "int",
    );

    await addRow();
    await setCell("DB", 2, "5");
    await setCell("Offset", 2, "-1");
    await choose(app, (await app.driver.findElements(dialogTitled("S7 data type read from the DB")))[2], "bool");
    await eventually("the Bit cell enabled", async () => (await cells("Bit"))[2].isEnabled());
    await setCell("Bit", 2, "8");
    await setCell("Offset", 2, "8");
    await setCell("Bit", 2, "3");
    const rows = await eventually("row 3 on disk", () => {
      const variables = trace().source.s7.variables;
      return variables[2]?.bit === 3 && variables[2].offset === 8 && variables;
    });
    assert.deepEqual(
      rows.map(({ id, db, offset, bit, dataType }) => ({ id, db, offset, bit, dataType })),
      [
        { id: "var1", db: 5, offset: 4, bit: 0, dataType: "real" },
        { id: "var2", db: 5, offset: 0, bit: 0, dataType: "int" },
        { id: "var3", db: 5, offset: 8, bit: 3, dataType: "bool" },
      ],
    );
    await eventually("the saved bit shown", async () => (await (await cells("Bit"))[2].getAttribute("value")) === "3");
    await screenshot(app, "variables-dialog-s7");
  });

  it("reads the right values once started", async () => {
    await click(app, dialogTitled("Create a graph variable for every source variable that has none yet"));
    await eventually("three graph variables", () => trace().variables.length === 3);
    await click(app, By.css("button[aria-label='Live messages']"));
    await click(app, titled("Start streaming live data"));
    const batch = await eventually("a batch", async () => {
      return (await logTexts(app)).find((text) => text.includes(" batch t="));
    });
    assert.match(batch, / batch t=\d+ — Variable 1=42\.500 {2}Variable 2=1234\.000 {2}Variable 3=1\.000$/);
    await eventually("the chart", async () => (await chartPoints(app))["Variable 1"] > 0);
    await click(app, titled("Stop streaming live data"));
  });

  it("keeps the column headers in view over six rows scrolled to their end, the last row above Add variable", async () => {
    const { width, height } = await app.driver.manage().window().getRect();
    assert.deepEqual([width, height], [1100, 640]);
    for (let row = 0; row < 3; row += 1) await addRow();
    await wheelRows(wheelUpOver, "the rows at their start", (scrolled) => scrolled.top === 0);
    await wheelRows(wheelDownOver, "the rows at their end", (scrolled) => scrolled.atEnd);
    await screenshot(app, "variables-s7-rows-scrolled");
    const headers = await sourceHeadersShown(app, ["DB", "Offset", "Bit"]);
    assert.deepEqual(
      headers.map(({ text, shown, belowTop }) => ({ text, shown, atTop: belowTop >= 0 && belowTop <= 16 })),
      ["DB", "Offset", "Bit"].map((text) => ({ text, shown: true, atTop: true })),
      JSON.stringify(headers),
    );
    assert.equal(await lastSourceRowShown(app), true, "the last row is covered or out of view");
  });
});
