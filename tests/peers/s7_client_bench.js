// node-snap7's own S7 client, timed per read cycle for the benchmark:
//   node s7_client_bench.js ADDRESS DB OFFSET:SIZE [OFFSET:SIZE ...]
// Prints "ready" once connected; then each input line "cycle" reads every signal once, one
// request each, and prints the cycle's duration in nanoseconds (or "error: ..." on failure).
"use strict";
const readline = require("readline");
const snap7 = require("node-snap7");

const [address, db, ...signalArgs] = process.argv.slice(2);
const signals = signalArgs.map((arg) => arg.split(":").map(Number));

const client = new snap7.S7Client();
if (!client.ConnectTo(address, 0, 1)) {
  console.log(`error: ${client.ErrorText(client.LastError())}`);
  process.exit(1);
}
console.log("ready");

readline.createInterface({ input: process.stdin }).on("line", () => {
  const started = process.hrtime.bigint();
  for (const [offset, size] of signals) {
    if (client.DBRead(Number(db), offset, size) === false) {
      console.log(`error: ${client.ErrorText(client.LastError())}`);
      return;
    }
  }
  console.log(String(process.hrtime.bigint() - started));
});
