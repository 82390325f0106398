// Importing a recording into a trace that is streaming: the stream stops, and the
// recording stays whole on the chart and in the trace's saved file, however old it is
// and whatever batches of the stream were still on their way.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { writeProject } from "./config_flows.mjs";
import { launch } from "./harness.mjs";
import { answerMessage, chooseFile } from "./native_dialogs.mjs";
import { inPage, readTraceData, waitFor } from "./page_flows.mjs";
import { byLabel, click, clickWithPointer, find, waitForText } from "./ui_steps.mjs";

// The simulator at its fastest, with a window far shorter than the recording's age.
const source = {
  kind: "sim",
  sim: {
    rateMs: 20,
    windowSecs: 10,
    variables: [
      {
        id: "pressure",
        name: "Pressure",
        color: "#34d399",
        pattern: { kind: "sine", frequency: 0.2, amplitude: 1, offset: 5, phase: 0 },
      },
    ],
  },
};
const variables = [
  { id: "v-p", name: "Pressure", alias: "pressure", area: "overview", color: "#34d399", visible: true },
];

// The x values of the points the chart draws for its first series.
const chartTimes = (app) =>
  inPage(
    app,
    `const chart = kqx.echarts.getInstanceByDom(document.querySelector("[data-testid=live-chart]"));
    const series = chart.getOption().series.filter((s) => s && s.name !== "__markers__")[0];
    if (!series) return null;
    const times = [];
    for (let i = 0; i < series.data.length; i += 2) times.push(series.data[i]);
    return { name: series.name, times };`,
  );

describe("import into a streaming trace", () => {
  let app;
  let traceId;
  before(async () => {
    app = await launch({
      prepare: (dirs) => ({ traceId } = writeProject(dirs, { traceName: "Line 1", source, variables })),
    });
    await find(app, byLabel("Rename Line 1"));
  });
  after(async () => {
    await app?.stop();
  });

  test("an hour-old recording stays whole on the chart and in the saved file", async () => {
    await click(app, byLabel("Start"));
    await waitForText(app, "LIVE · 20 ms");

    // Values the simulator's sine (4 to 6) never gives, so a stream point among them shows.
    const end = Date.now() - 3_600_000;
    const points = Array.from({ length: 40 }, (_, i) => [end - (39 - i) * 1000, 100 + i]);
    const file = {
      version: 1,
      name: "last hour",
      exportedAt: end,
      variables: [
        {
          id: "imp-p",
          name: "Imported Pressure",
          alias: "pressure",
          area: "overview",
          color: "#fbbf24",
          visible: true,
        },
      ],
      data: { lastTs: end, refA: null, refB: null, buffers: { pressure: points } },
    };
    const incoming = path.join(app.dirs.home, "last-hour.trc");
    writeFileSync(incoming, JSON.stringify(file));

    await click(app, byLabel("Import graph data"));
    await chooseFile(app, incoming);
    await answerMessage(app, "OK", { containing: "Import graph data" });
    await waitForText(app, "LIVE ·", false);
    const shown = await waitFor("the imported recording on the chart", async () => {
      const now = await chartTimes(app);
      return now?.name === "Imported Pressure" && now;
    });
    assert.deepEqual(
      shown.times,
      points.map(([ts]) => ts),
    );

    // Closing saves every recording in memory, with whatever the stream still had on its way.
    // The display's own pointer presses Close: WebDriver's click would still be waiting for its
    // answer when the window goes.
    await clickWithPointer(app, byLabel("Close"));
    assert.equal(await app.waitForExit(), 0);
    assert.deepEqual(readTraceData(app, traceId), file.data);
  });
});
