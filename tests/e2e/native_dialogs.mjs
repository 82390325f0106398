// The program's native GTK dialogs (messages, questions, file choosers), acted on as a
// user would through the accessibility bus. The window suite runs on its own session
// bus with the accessibility bus up (scripts/test.d/window.sh).
import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const driverScript = path.join(path.dirname(fileURLToPath(import.meta.url)), "native_dialogs.py");
// Debian's own interpreter: it has the gi and pyatspi modules that another python3 may lack.
const python = "/usr/bin/python3";

function programPid(app) {
  return readFileSync(path.join(app.dirs.home, "program-pid"), "utf8").trim();
}

function runDriver(app, args) {
  return new Promise((resolve, reject) => {
    execFile(
      python,
      [driverScript, programPid(app), ...args],
      { encoding: "utf8", timeout: 120000 },
      (error, stdout, stderr) => {
        const line = stdout.trim().split("\n").pop() ?? "";
        let reply;
        try {
          reply = JSON.parse(line);
        } catch {
          reject(new Error(`native dialog driver failed: ${stderr || error?.message}`));
          return;
        }
        if (reply.error) reject(new Error(reply.error));
        else resolve(reply);
      },
    );
  });
}

/**
 * Waits for the program's message or question (the one whose text holds `containing`,
 * when given), presses "OK" or "Cancel" and resolves with its text.
 */
export async function answerMessage(app, button, { containing = "" } = {}) {
  return (await runDriver(app, ["message", button, containing])).text;
}

/** Waits for the program's file chooser, types `filePath` and accepts it (Open or Save). */
export async function chooseFile(app, filePath) {
  await runDriver(app, ["file", filePath]);
}

/** Waits for the program's file chooser and cancels it. */
export async function cancelFileChooser(app) {
  await runDriver(app, ["file", "--cancel"]);
}

/** Waits for the program's colour chooser, picks the palette colour `name` ("Red") and presses Select. */
export async function chooseColor(app, name) {
  await runDriver(app, ["color", name]);
}
