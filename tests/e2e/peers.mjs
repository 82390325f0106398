// The protocol peers of tests/peers as child processes of a window test.
import { spawn } from "node:child_process";
import path from "node:path";
import { root } from "./harness.mjs";

const peersDir = path.join(root, "tests/peers");

/** Runs a peer script until its first stdout line, which is resolved with the process. */
function startPeer(script, args, startMs) {
  const child = spawn(process.execPath, [path.join(peersDir, script), ...args], {
    cwd: peersDir,
    stdio: ["pipe", "pipe", "pipe"],
  });
  let errors = "";
  child.stderr.on("data", (chunk) => (errors += chunk));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`${script} did not start: ${errors.slice(-2000)}`));
    }, startMs);
    let output = "";
    child.stdout.on("data", (chunk) => {
      output += chunk;
      const newline = output.indexOf("\n");
      if (newline < 0) return;
      clearTimeout(timer);
      resolve({
        line: output.slice(0, newline).trim(),
        stop: () =>
          new Promise((done) => {
            if (child.exitCode !== null || child.signalCode !== null) return done();
            child.once("exit", done);
            child.kill("SIGTERM");
          }),
      });
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`${script} ended with ${code}: ${errors.slice(-2000)}`));
    });
  });
}

/** The node-opcua server of the tests; resolves with its endpoint. First start makes its certificates. */
export async function startOpcUaServer() {
  const peer = await startPeer("opcua_server.js", [], 60000);
  return { endpoint: peer.line, stop: peer.stop };
}

/** The snap7 server on `address` port 102 serving data blocks given as {db: hex bytes}. */
export async function startS7Server(address, blocks) {
  const args = Object.entries(blocks).map(([db, hex]) => `${db}:${hex}`);
  const peer = await startPeer("s7_server.js", [address, ...args], 20000);
  return { stop: peer.stop };
}
