// The main column as a user meets it: title bar, toolbar, measure mode, find, export and
// import, in the real window on the real core. The user comes back to a saved project
// with one simulator trace, laid down before the program starts.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By } from "../peers/node_modules/selenium-webdriver/index.js";

import { launch } from "./harness.mjs";
import { answerMessage, chooseFile } from "./native_dialogs.mjs";
import { inPage, readTraceData, waitFor } from "./page_flows.mjs";
import {
  buttonWithText,
  byLabel,
  byPlaceholder,
  chartElement,
  click,
  clickChart,
  clickWithPointer,
  dragGripBy,
  find,
  keepScreenshot,
  movePointerOverChart,
  pageText,
  typeInto,
  waitForText,
  wheelOverChart,
} from "./ui_steps.mjs";

const projectId = randomUUID();
const traceId = randomUUID();
const graphVariables = [
  // Always above 18, so a warn threshold of 0 stands from the first batch.
  {
    id: "v-temp",
    name: "Reactor Temp",
    alias: "reactor_temp",
    area: "overview",
    color: "#38bdf8",
    visible: true,
    warnThreshold: 0,
  },
  { id: "v-flow", name: "Flow Rate", alias: "flow_rate", area: "overview", color: "#a78bfa", visible: true },
];

function writeProject(dirs) {
  mkdirSync(dirs.dataDir, { recursive: true });
  const now = Date.now();
  const project = {
    id: projectId,
    name: "Plant",
    traces: [{ id: traceId, name: "Line/1", source: { kind: "sim" }, variables: graphVariables }],
    createdAt: now,
    updatedAt: now,
  };
  writeFileSync(path.join(dirs.dataDir, `${projectId}.json`), JSON.stringify(project));
}

const savedProject = (app) => JSON.parse(readFileSync(path.join(app.dirs.dataDir, `${projectId}.json`), "utf8"));
const session = (app) =>
  inPage(
    app,
    `const s = kqx.useSessions.getState().sessions[args[0]];
    return s ? { live: s.live, follow: s.follow, refA: s.refA, refB: s.refB, lastTs: s.lastTs } : null;`,
    traceId,
  );
// The time window the chart shows and how many points its first series draws.
const chartView = (app) =>
  inPage(
    app,
    `const chart = kqx.echarts.getInstanceByDom(document.querySelector("[data-testid=live-chart]"));
    const model = chart.getModel().getComponent("dataZoom", 0);
    const [from, to] = model.getValueRange("x", 0);
    const series = chart.getOption().series.filter((s) => s && s.name !== "__markers__");
    return { from, to, names: series.map((s) => s.name), points: series[0] ? series[0].data.length / 2 : 0 };`,
  );
const chartPointer = (app) =>
  inPage(app, `return getComputedStyle(document.querySelector("[data-testid=live-chart] > div")).cursor;`);

describe("the main column", () => {
  let app;
  before(async () => {
    app = await launch({ prepare: writeProject });
    await waitForText(app, "Korvan");
  });
  after(async () => {
    await app?.stop();
  });

  test("the title bar shows the brand and the version; the toolbar offers files and Start", async () => {
    const text = await pageText(app);
    assert.match(text, /KorvanQX\s*v\d+\.\d+/);
    for (const label of [
      "Hide sidebar",
      "Settings",
      "Minimize",
      "Close",
      "Import graph data",
      "Export graph data",
      "Start",
    ]) {
      await find(app, byLabel(label));
    }
    assert.equal((await app.driver.findElements(byLabel("Maximize"))).length, 0);
    assert.equal((await app.driver.findElements(byLabel("Measure"))).length, 0);
  });

  test("Start shows the configured rate and a moving line", async () => {
    await click(app, byLabel("Start"));
    await waitForText(app, "LIVE · 100 ms");
    const first = await waitFor("points on the chart", async () => {
      const view = await chartView(app);
      return view.points > 2 && view;
    });
    const later = await waitFor("the line to move", async () => {
      const view = await chartView(app);
      return view.to > first.to && view;
    });
    assert.ok(later.points >= first.points);
    assert.deepEqual(later.names, ["Reactor Temp", "Flow Rate"]);
  });

  test("a warn threshold crossed raises the amber badge with its title", async () => {
    const badge = await find(app, By.css("[data-testid=alarm-badge]"));
    assert.equal(await badge.getText(), "1");
    assert.match(await badge.getAttribute("title"), /^Reactor Temp: latest \d+(\.\d+)? ≥ warn threshold 0$/);
    assert.match(await badge.getAttribute("class"), /text-amber-300/);
  });

  test("a wheel zoom brings up Follow, and Follow brings back the newest window", async () => {
    // Another program of the suite may open over this one between raising it and turning the wheel.
    const followOffered = async () => (await app.driver.findElements(buttonWithText("Follow"))).length > 0;
    await waitFor("Follow after a wheel zoom", async () => (await wheelOverChart(app, 3), followOffered()), 20000, 500);
    assert.equal((await session(app)).follow, false);
    const zoomed = await chartView(app);
    await click(app, buttonWithText("Follow"));
    // The follow window is the last 60 s, cut to the data there is.
    await waitFor("the newest window", async () => {
      const [view, now] = [await chartView(app), await session(app)];
      return now.follow && Math.abs(view.to - now.lastTs) <= 300 && view.to - view.from > zoomed.to - zoomed.from;
    });
    assert.equal((await app.driver.findElements(buttonWithText("Follow"))).length, 0);
  });

  test("measure mode: two clicks place A and B, a third moves the nearer one, Clear references empties Δt", async () => {
    await movePointerOverChart(app, 0, -40);
    assert.equal(await chartPointer(app), "default");
    await click(app, byLabel("Measure"));
    await movePointerOverChart(app, 10, -40);
    assert.equal(await chartPointer(app), "crosshair");

    await clickChart(app, -250, -40);
    await waitForText(app, "A ");
    await clickChart(app, 150, -40);
    const placed = await waitFor("both cursors", async () => {
      const now = await session(app);
      return now.refA !== null && now.refB !== null && now;
    });
    const text = await pageText(app);
    assert.match(text, /A \d\d:\d\d:\d\d\.\d{3}/);
    assert.match(text, /B \d\d:\d\d:\d\d\.\d{3}/);
    // Under a second the delta reads in whole milliseconds; the span the clicks cover depends on the zoom.
    assert.match(text, /Δt (\d+\.\d{3} s|\d+ ms)/);
    await keepScreenshot(app, "toolbar-live-cursors-alarm.png");

    await clickChart(app, 140, -40);
    const moved = await waitFor("the nearer cursor to move", async () => {
      const now = await session(app);
      return now.refB !== placed.refB && now;
    });
    assert.equal(moved.refA, placed.refA);

    await click(app, byLabel("Clear references"));
    await waitForText(app, "Δt —");
    await click(app, byLabel("Measure"));
    await movePointerOverChart(app, -10, -40);
    assert.equal(await chartPointer(app), "default");
  });

  test("find lists events and a row click centres the chart; abc asks for a number", async () => {
    await click(app, byLabel("Find events"));
    await typeInto(app, byPlaceholder("value"), "abc");
    await click(app, buttonWithText("Find"));
    await waitForText(app, "Enter a numeric value");

    // As a user reads it off the chart: the middle of the signal's range over the last
    // half minute, which the sine crosses upwards at least once.
    const range = await waitFor(
      "half a minute of data",
      () =>
        inPage(
          app,
          `const points = kqx.useSessions.getState().sessions[args[0]].buffers.reactor_temp;
        const values = points.map((p) => p[1]);
        return points.at(-1)[0] - points[0][0] >= 25000 &&
          { from: points[0][0], to: points.at(-1)[0], min: Math.min(...values), max: Math.max(...values) };`,
          traceId,
        ),
      40000,
      500,
    );
    // Stopped, the data stays put while the user zooms in and jumps.
    await click(app, byLabel("Stop"));
    await waitForText(app, "LIVE ·", false);
    const middle = Math.round((range.min + range.max) / 2);
    await typeInto(app, byPlaceholder("value"), String(middle));
    await click(app, buttonWithText("Find"));
    await waitForText(app, `· Reactor Temp > ${middle}`);
    await keepScreenshot(app, "find-list.png");

    // An event well inside the data, and a narrow window so that centring it is not cut at an end.
    const events = await inPage(app, `return kqx.useSessions.getState().sessions[args[0]].find.events;`, traceId);
    // The rows nobody sees before scrolling are listed a moment after the first ones.
    const rows = await waitFor("every event listed", async () => {
      const listed = await app.driver.findElements(By.css("[data-testid=find-results] button"));
      return listed.length === events.length && listed;
    });
    // A marker at each event's time, on the chart the user looks at.
    const markers = await inPage(
      app,
      `const chart = kqx.echarts.getInstanceByDom(document.querySelector("[data-testid=live-chart]"));
      return chart.getOption().series.find((s) => s && s.id === "__find__").data.map((item) => item[0]);`,
    );
    assert.deepEqual(
      markers,
      events.slice(0, 200).map((event) => event[0]),
    );
    const centre = (range.from + range.to) / 2;
    const chosen = events.reduce(
      (best, event, i) => (Math.abs(event[0] - centre) < Math.abs(events[best][0] - centre) ? i : best),
      0,
    );
    await waitFor(
      "a narrow window",
      async () => {
        await wheelOverChart(app, 20);
        const view = await chartView(app);
        return view.to - view.from < 8000;
      },
      20000,
      500,
    );
    await rows[chosen].click();
    await waitFor("the chart centred on the event", async () => {
      const view = await chartView(app);
      return Math.abs((view.from + view.to) / 2 - events[chosen][0]) <= 1;
    });
    assert.equal((await session(app)).follow, false);
  });

  test("export writes a trace file that import_trace_file reads back equal", async () => {
    const target = path.join(app.dirs.home, "exported.trc");
    await click(app, byLabel("Export graph data"));
    await chooseFile(app, target);
    await waitFor("the trace file", () => existsSync(target));
    const written = await waitFor("the whole file", () => {
      try {
        return JSON.parse(readFileSync(target, "utf8"));
      } catch {
        return null;
      }
    });
    const readBack = await inPage(app, `return await kqx.commandApi.importTraceFile(args[0]);`, target);
    assert.deepEqual(readBack, written);
    assert.equal(written.name, "Line/1");
    assert.deepEqual(
      written.variables.map((v) => v.id),
      ["v-temp", "v-flow"],
    );
    assert.ok(written.data.buffers.reactor_temp.length > 2);
  });

  test("import asks the exact question; Cancel changes nothing, OK replaces the variables and shows the recording", async () => {
    const lastTs = Date.now() - 10000;
    const file = {
      version: 1,
      name: "elsewhere",
      exportedAt: lastTs,
      variables: [
        {
          id: "imp-1",
          name: "Imported Pressure",
          alias: "pressure",
          area: "overview",
          color: "#34d399",
          visible: true,
        },
      ],
      data: {
        lastTs,
        refA: lastTs - 500,
        refB: null,
        buffers: {
          pressure: [
            [lastTs - 1000, 3.5],
            [lastTs - 500, 4],
            [lastTs, 4.5],
          ],
        },
      },
    };
    const source = path.join(app.dirs.home, "incoming.trc");
    writeFileSync(source, JSON.stringify(file, null, 2));
    const question = 'Import graph data into "Line/1"? This replaces its current variables and data.';

    await click(app, byLabel("Import graph data"));
    await chooseFile(app, source);
    assert.equal(await answerMessage(app, "Cancel"), question);

    // By the time the next import's file chooser has come and gone, the cancelled one would have shown.
    await click(app, byLabel("Import graph data"));
    await chooseFile(app, source);
    const shownBefore = (await chartView(app)).names[0];
    const savedBefore = savedProject(app).traces[0].variables.map((v) => v.id);
    assert.equal(await answerMessage(app, "OK"), question);
    assert.equal(shownBefore, "Reactor Temp");
    assert.deepEqual(savedBefore, ["v-temp", "v-flow"]);
    await waitFor("the imported variables", () => savedProject(app).traces[0].variables[0]?.id === "imp-1");
    await waitFor("the imported recording on disk", () => readTraceData(app, traceId)?.lastTs === lastTs);
    const view = await waitFor("the recording on the chart", async () => {
      const now = await chartView(app);
      return now.names[0] === "Imported Pressure" && now;
    });
    assert.ok(view.points > 0);
    const { live, refA, refB, lastTs: shownTs } = await session(app);
    assert.deepEqual({ live, refA, refB, lastTs: shownTs }, { live: false, refA: lastTs - 500, refB: null, lastTs });
  });

  test("the grip resizes the window and stops at 1100 x 640", async () => {
    const size = async () => (await app.run(`return await shell.appWindow.innerSize();`)).value;
    await dragGripBy(app, 150, 80);
    await waitFor("the larger window", async () => {
      const now = await size();
      return now.width === 1250 && now.height === 720;
    });
    await dragGripBy(app, -600, -600);
    await waitFor("the smallest window", async () => {
      const now = await size();
      return now.width === 1100 && now.height === 640;
    });
    const resizable = await app.run(
      `return await window.webkit.messageHandlers.kqx.postMessage({ op: "window|is_resizable", args: {} });`,
    );
    assert.equal(resizable.value, false);
  });

  test("Close saves every recording and ends the program with status 0", async () => {
    // A fresh stream so that there is something new to save at the close.
    await click(app, byLabel("Start"));
    await waitForText(app, "LIVE · 100 ms");
    await waitFor("new batches", async () => (await session(app)).lastTs > Date.now() - 2000);
    // Whatever the page holds when Close is pressed is in the file once the program has ended.
    // The display's own pointer presses it: WebDriver's click would still be waiting for its
    // answer when the window goes.
    const held = (await session(app)).lastTs;
    await clickWithPointer(app, byLabel("Close"));
    assert.equal(await app.waitForExit(), 0);
    const saved = readTraceData(app, traceId).lastTs;
    assert.ok(saved >= held, `the file holds points up to ${saved}, the page held them up to ${held}`);
  });
});
