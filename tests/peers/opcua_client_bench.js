// node-opcua's own client, timed per Read for the benchmark:
//   node opcua_client_bench.js ENDPOINT NODEID [NODEID ...]
// Prints "ready" once its session is up; then each input line "read" reads every node with
// one Read request and prints the request's duration in nanoseconds (or "error: ...").
"use strict";
// stdout carries only this protocol; the library's own chatter goes to stderr.
const emit = process.stdout.write.bind(process.stdout);
process.stdout.write = process.stderr.write.bind(process.stderr);
const readline = require("readline");
const { OPCUAClient, AttributeIds } = require("node-opcua");

async function main() {
  const [endpoint, ...nodeIds] = process.argv.slice(2);
  const client = OPCUAClient.create({ endpointMustExist: false, connectionStrategy: { maxRetry: 0 } });
  await client.connect(endpoint);
  const session = await client.createSession();
  const nodesToRead = nodeIds.map((nodeId) => ({ nodeId, attributeId: AttributeIds.Value }));
  emit("ready\n");
  readline.createInterface({ input: process.stdin }).on("line", async () => {
    const started = process.hrtime.bigint();
    try {
      await session.read(nodesToRead, 0);
      emit(`${process.hrtime.bigint() - started}\n`);
    } catch (error) {
      emit(`error: ${error.message}\n`);
    }
  });
}

main().catch((error) => {
  emit(`error: ${error.message}\n`);
  process.exit(1);
});
