// OPC UA test server on 127.0.0.1 (node-opcua). Prints its endpoint URL on stdout once it
// listens, then serves until killed.
//
// Options:
//   --port N              listen on N (default: a free port)
//   --token-lifetime MS   the longest secure-channel token lifetime it grants
//   --max-sessions N      refuse sessions beyond N
//   --pki DIR             the server's certificate store (default: one shared per machine)
//
// Address space, namespace 1:
//   s=Double   Double, a sine of the time
//   s=String   String "hello"
//   s=Counter  UInt32, +1 every 50 ms
// Every variable has a minimum sampling interval of 50 ms.
//   s=Boolean, s=Int32, s=UInt64 (2^64-1), s=Float, s=NaN, s=DateTime
//   s=Plant    folder under Objects holding s=Plant.Temperature (Double),
//              s=Plant.Name (String), s=Plant.Running (Boolean), s=Plant.Batch (Int32)
//   s=Bench.0 … s=Bench.49  Doubles for the read benchmark
"use strict";
// stdout carries only the endpoint URL; the library's own chatter goes to stderr.
console.log = console.error;
console.info = console.error;
const os = require("os");
const path = require("path");
const net = require("net");
const {
  OPCUAServer,
  OPCUACertificateManager,
  DataType,
  Variant,
  VariantArrayType,
  SecurityPolicy,
  MessageSecurityMode,
} = require("node-opcua");

function option(name, fallback) {
  const index = process.argv.indexOf(name);
  return index >= 0 ? process.argv[index + 1] : fallback;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function addVariable(namespace, parent, id, dataType, value) {
  const placement = parent.browseName.name === "Objects" ? { organizedBy: parent } : { componentOf: parent };
  return namespace.addVariable({
    ...placement,
    nodeId: `s=${id}`,
    browseName: id,
    dataType,
    minimumSamplingInterval: 50,
    value: {
      get: () => new Variant({ dataType: DataType[dataType], arrayType: VariantArrayType.Scalar, value: value() }),
    },
  });
}

async function main() {
  const port = Number(option("--port", 0)) || (await freePort());
  const pkiRoot = option("--pki", path.join(os.tmpdir(), "korvanqx-opcua-peer-pki"));
  const tokenLifetime = option("--token-lifetime");
  const maxSessions = option("--max-sessions");

  const serverCertificateManager = new OPCUACertificateManager({
    rootFolder: pkiRoot,
    automaticallyAcceptUnknownCertificate: true,
  });
  const server = new OPCUAServer({
    port,
    host: "127.0.0.1",
    securityPolicies: [SecurityPolicy.None],
    securityModes: [MessageSecurityMode.None],
    allowAnonymous: true,
    serverCertificateManager,
    ...(tokenLifetime ? { defaultSecureTokenLifetime: Number(tokenLifetime) } : {}),
    serverCapabilities: maxSessions ? { maxSessions: Number(maxSessions) } : undefined,
    ...(maxSessions ? { maxAllowedSessionNumber: Number(maxSessions) } : {}),
  });
  await server.initialize();

  const addressSpace = server.engine.addressSpace;
  const namespace = addressSpace.getOwnNamespace();
  const objects = addressSpace.rootFolder.objects;
  const started = Date.now();
  let counter = 0;
  setInterval(() => {
    counter += 1;
  }, 50);

  addVariable(namespace, objects, "Double", "Double", () => Math.sin((Date.now() - started) / 1000));
  addVariable(namespace, objects, "String", "String", () => "hello");
  addVariable(namespace, objects, "Counter", "UInt32", () => counter);
  addVariable(namespace, objects, "Boolean", "Boolean", () => true);
  addVariable(namespace, objects, "Int32", "Int32", () => -42);
  addVariable(namespace, objects, "UInt64", "UInt64", () => [0xffffffff, 0xffffffff]);
  addVariable(namespace, objects, "Float", "Float", () => 1.5);
  addVariable(namespace, objects, "NaN", "Double", () => NaN);
  addVariable(namespace, objects, "DateTime", "DateTime", () => new Date(0));

  const plant = namespace.addFolder(objects, { nodeId: "s=Plant", browseName: "Plant" });
  addVariable(namespace, plant, "Plant.Temperature", "Double", () => 21.5);
  addVariable(namespace, plant, "Plant.Name", "String", () => "Line 1");
  addVariable(namespace, plant, "Plant.Running", "Boolean", () => true);
  addVariable(namespace, plant, "Plant.Batch", "Int32", () => 7);

  const bench = namespace.addFolder(objects, { nodeId: "s=Bench", browseName: "Bench" });
  for (let i = 0; i < 50; i += 1) addVariable(namespace, bench, `Bench.${i}`, "Double", () => i + 0.5);

  await server.start();
  process.stdout.write(`opc.tcp://127.0.0.1:${port}\n`);
  const stop = () => server.shutdown(0).then(() => process.exit(0));
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}

main().catch((error) => {
  process.stderr.write(`opcua_server: ${error.stack || error}\n`);
  process.exit(1);
});
