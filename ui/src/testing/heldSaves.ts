// Saves of the project that answer only when a test lets them, one after another, as the
// core does while a trace streams: each answer is a copy of what was sent, as the core
// parses it anew, or a failure.
import { act } from "react";
import type { Project } from "../api/types";
import { handle } from "./fakeShell";

export type SaveOutcome = "saved" | "failed";

export const failedSaveText = "cannot write the project file";

export function holdSaves() {
  const held: ((outcome: SaveOutcome) => void)[] = [];
  handle(
    "save_project",
    ({ project }) =>
      new Promise<Project>((resolve, reject) =>
        held.push((outcome) =>
          outcome === "saved" ? resolve(structuredClone(project as Project)) : reject({ Io: failedSaveText }),
        ),
      ),
  );
  /** Answers the held saves in order with `outcomes`, each save sent only once the one before has answered. */
  async function answer(...outcomes: SaveOutcome[]): Promise<void> {
    for (const outcome of outcomes) {
      await act(async () => {});
      const next = held.shift();
      if (!next) throw new Error("no save is waiting for an answer");
      await act(async () => next(outcome));
    }
    await act(async () => {});
  }
  return { answer };
}
