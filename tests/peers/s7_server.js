// A snap7 S7 server for the tests: node s7_server.js ADDRESS [DB:HEXBYTES ...]
// Serves each data block with the given bytes on ADDRESS port 102, prints "ready"
// once listening, and runs until its standard input closes or it is killed.
"use strict";
const snap7 = require("node-snap7");

const [address, ...blockArgs] = process.argv.slice(2);
if (!address) {
  console.error("usage: node s7_server.js ADDRESS [DB:HEXBYTES ...]");
  process.exit(2);
}

const server = new snap7.S7Server();
// The server works on these buffers in place, so they stay referenced for its life.
const blocks = blockArgs.map((arg) => {
  const [db, hex] = arg.split(":");
  return { db: Number(db), bytes: Buffer.from(hex || "", "hex") };
});
for (const { db, bytes } of blocks) {
  if (!server.RegisterArea(server.srvAreaDB, db, bytes)) {
    console.error(`cannot register DB${db}: ${server.ErrorText(server.LastError())}`);
    process.exit(1);
  }
}

if (server.StartTo(address) === false) {
  console.error(`cannot listen on ${address}: ${server.ErrorText(server.LastError())}`);
  process.exit(1);
}
console.log("ready");

function shutDown() {
  server.Stop();
  process.exit(0);
}
process.stdin.on("end", shutDown);
process.stdin.on("close", shutDown);
process.stdin.resume();
process.on("SIGTERM", shutDown);
