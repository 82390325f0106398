// The loopback HTTPS release feed of the tests (tests/peers/release_feed_server.py) with its
// own test CA, for window tests whose program checks for updates against it.
import { spawn } from "node:child_process";
import path from "node:path";
import readline from "node:readline";
import { root } from "./harness.mjs";

export async function startReleaseFeed() {
  const server = spawn("python3", [path.join(root, "tests/peers/release_feed_server.py")], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = readline.createInterface({ input: server.stdout })[Symbol.asyncIterator]();
  const nextLine = async () => (await lines.next()).value ?? "";
  const ready = (await nextLine()).split(" ");
  if (ready[0] !== "ready") throw new Error("the release feed did not start");
  const [, port, caFile] = ready;
  return {
    env: {
      KORVANQX_UPDATE_FEED_URL: `https://127.0.0.1:${port}/api/v1/repos/korvan/KorvanQX/releases`,
      KORVANQX_UPDATE_CA_FILE: caFile,
    },
    /** What the next requests get: "list FILE", "status 404", ... */
    async serve(scenario) {
      server.stdin.write(`${scenario}\n`);
      if ((await nextLine()) !== "ok") throw new Error(`the release feed refused ${scenario}`);
    },
    stop: () => server.kill(),
  };
}
