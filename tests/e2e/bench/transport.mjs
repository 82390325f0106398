// Benchmark: a recording of 7 x 100,000 points (about 25 MB of JSON) through the command
// transport of the real web view, page -> core and core -> page. Reports; never fails.
// Run under a display: xvfb-run -a node tests/e2e/bench/transport.mjs
import { launch } from "../harness.mjs";

const rounds = Number(process.env.KQX_BENCH_ROUNDS ?? 5);

const app = await launch();
try {
  const result = await app.run(
    `
    const rounds = args[0];
    const buffers = {};
    for (let v = 0; v < 7; v++) {
      const points = [];
      for (let i = 0; i < 100000; i++) points.push([1765584000000 + i * 20, Math.sin(i / 500 + v) * 1234.5678 + v / 3]);
      buffers["signal-" + v] = points;
    }
    const data = { lastTs: 1765586000000, refA: null, refB: null, buffers };
    const traceId = crypto.randomUUID();
    const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const time = async (action) => { const start = performance.now(); await action(); return performance.now() - start; };
    const stringify = [], up = [], save = [], down = [];
    let bytes = 0;
    for (let round = 0; round < rounds; round++) {
      stringify.push(await time(async () => { bytes = JSON.stringify({ traceId, data }).length; }));
      // A name no command has: the core takes the whole argument and answers at once.
      up.push(await time(() => shell.invoke("bench_no_such_command", { traceId, data }).catch(() => {})));
      save.push(await time(() => shell.invoke("save_trace_data", { traceId, data })));
      let loaded;
      down.push(await time(async () => { loaded = await shell.invoke("load_trace_data", { traceId }); }));
      if (loaded.buffers["signal-6"].length !== 100000) throw "recording came back incomplete";
    }
    return { bytes, stringify: median(stringify), up: median(up), save: median(save), down: median(down) };`,
    rounds,
  );
  if (!result.ok) throw new Error(JSON.stringify(result.error));
  const r = result.value;
  const mb = (r.bytes / 1e6).toFixed(1);
  console.log(`argument: ${mb} MB of JSON, medians of ${rounds} rounds in the real web view`);
  console.log(`page -> core (invoke until the core has the argument): ${r.up.toFixed(0)} ms`);
  console.log(`  of which JSON.stringify in the page:                ${r.stringify.toFixed(0)} ms`);
  console.log(`save_trace_data round trip (argument in, file written): ${r.save.toFixed(0)} ms`);
  console.log(`core -> page (load_trace_data, ${mb} MB result parsed):  ${r.down.toFixed(0)} ms`);
} finally {
  await app.stop();
}
