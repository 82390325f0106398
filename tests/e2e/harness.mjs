// Starts the real program under WebKitWebDriver with a fresh home and XDG directories,
// and runs scripts in its page with the page-side shell module loaded.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, chmodSync, existsSync } from "node:fs";
import { createRequire } from "node:module";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
const requirePeer = createRequire(path.join(root, "tests/peers/package.json"));
const requireUi = createRequire(path.join(root, "ui/package.json"));
const { Builder } = requirePeer("selenium-webdriver");

export const program = process.env.KQX_PROGRAM ?? path.join(root, "build/release/src/korvanqx");

// The page-side shell module as one script that leaves its exports on window.kqxShell.
let shellBundle;
export function shellModuleScript() {
  shellBundle ??= requireUi("esbuild").buildSync({
    entryPoints: [path.join(root, "ui/src/shell/index.ts")],
    bundle: true,
    format: "iife",
    globalName: "kqxShell",
    write: false,
    target: "es2022",
  }).outputFiles[0].text;
  return `${shellBundle}\nwindow.kqxShell = kqxShell;`;
}

export function freshHome() {
  const home = mkdtempSync(path.join(os.tmpdir(), "kqx-e2e-"));
  return {
    home,
    // GSETTINGS_BACKEND: GTK keeps its dialogs' settings (the file chooser's mode, size and
    // place, the colour chooser's own colours) in the session's settings service, which writes
    // them under the suite's home for the next program and run to find; each program starts
    // from GTK's defaults instead, as a new user does.
    env: {
      HOME: home,
      XDG_DATA_HOME: path.join(home, "data"),
      XDG_CONFIG_HOME: path.join(home, "config"),
      GSETTINGS_BACKEND: "memory",
    },
    dataDir: path.join(home, "data", "com.korvan.qx"),
    configDir: path.join(home, "config", "com.korvan.qx"),
    // The web view may still be writing its storage as the program ends.
    remove: () => rmSync(home, { recursive: true, force: true, maxRetries: 5 }),
  };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, deadline) {
  while (Date.now() < deadline) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, "127.0.0.1", () => {
        socket.end();
        resolve(true);
      });
      socket.once("error", () => resolve(false));
    });
    if (open) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on ${port}`);
}

// Runs the program directly, without the driver, and resolves with its exit status and output.
export function runDirectly(env, timeoutMs = 60000) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, [], { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    child.stderr.on("data", (chunk) => (output += chunk));
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`program still running after ${timeoutMs} ms: ${output}`));
    }, timeoutMs);
    child.on("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, output });
    });
  });
}

// The program under WebDriver. A wrapper records its process id and exit status in files;
// `programEnv` is set for the program alone (not for the driver). `prepare(dirs)` runs
// before the program starts, to lay down a returning user's files. `dirs` from an earlier
// launch starts the program again on the same data; `stop` then leaves them for the caller
// to remove.
export async function launch({ env = {}, programEnv = {}, prepare, dirs: reused } = {}) {
  const dirs = reused ?? freshHome();
  await prepare?.(dirs);
  const statusFile = path.join(dirs.home, "exit-status");
  const pidFile = path.join(dirs.home, "program-pid");
  rmSync(statusFile, { force: true });
  const wrapper = path.join(dirs.home, "run-program.sh");
  writeFileSync(
    wrapper,
    `#!/bin/sh\n${Object.entries(programEnv)
      .map(([name, value]) => `export ${name}="${value}"\n`)
      .join("")}"${program}" "$@" &\necho $! > "${pidFile}"\nwait $!\necho $? > "${statusFile}"\n`,
  );
  chmodSync(wrapper, 0o755);

  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, ...dirs.env, ...env },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let driverLog = "";
  driverProcess.stderr.on("data", (chunk) => (driverLog += chunk));
  await waitForPort(port, Date.now() + 30000);
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: "KorvanQX",
      "webkitgtk:browserOptions": { binary: wrapper, args: ["--automation"] },
    })
    .build();
  await driver.wait(async () => (await driver.executeScript("return document.readyState")) === "complete", 30000);
  await driver.executeScript(shellModuleScript());

  const app = {
    driver,
    dirs,
    display: env.DISPLAY ?? process.env.DISPLAY,
    statusFile,
    driverLog: () => driverLog,
    // Runs an async function body in the page; its arguments are `args`; resolves with
    // {ok, value} or {ok: false, error}.
    async run(body, ...args) {
      return driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const args = Array.from(arguments).slice(0, -1);
         const shell = window.kqxShell;
         (async () => { ${body} })().then(
           (value) => done({ ok: true, value: value === undefined ? null : value }),
           (error) => done({ ok: false, error: error instanceof Error ? "Error: " + error.message : error }));`,
        ...args,
      );
    },
    exitStatus() {
      return existsSync(statusFile) ? Number(readFileSync(statusFile, "utf8").trim()) : null;
    },
    async waitForExit(timeoutMs = 20000) {
      const deadline = Date.now() + timeoutMs;
      while (Date.now() < deadline) {
        const status = app.exitStatus();
        if (status !== null) return status;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      return null;
    },
    // A program that outlives the session (say, a native dialog left open) is killed, so that
    // no window or inherited pipe keeps the test process waiting.
    async stop() {
      // A session stuck behind an open modal may never answer its end.
      const quitCap = new Promise((resolve) => setTimeout(resolve, 15000).unref());
      await Promise.race([driver.quit().catch(() => {}), quitCap]);
      if ((await app.waitForExit(5000)) === null && existsSync(pidFile)) {
        try {
          process.kill(Number(readFileSync(pidFile, "utf8").trim()), "SIGKILL");
        } catch {
          // Already gone.
        }
      }
      driverProcess.kill("SIGTERM");
      // A second stop (a test that stopped the program before its failure) finds the driver gone.
      const ended = () => driverProcess.exitCode !== null || driverProcess.signalCode !== null;
      await new Promise((resolve) => (ended() ? resolve() : driverProcess.once("exit", resolve)));
      if (!reused) dirs.remove();
    },
  };
  return app;
}
