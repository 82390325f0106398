import { describe, expect, it } from "vitest";
import { deleteProjectQuestion, deleteTraceQuestion, traceCountText } from "./treeTexts";

describe("tree texts", () => {
  it.each([
    [0, "0 traces"],
    [1, "1 trace"],
    [2, "2 traces"],
    [11, "11 traces"],
  ])("%i traces read %s", (count, text) => expect(traceCountText(count)).toBe(text));

  it("questions quote the name as it is", () => {
    expect(deleteProjectQuestion("Line 4")).toBe('Delete project "Line 4"?');
    expect(deleteTraceQuestion('Oven "A"')).toBe('Delete trace "Oven "A""?');
  });
});
