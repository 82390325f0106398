import { describe, expect, it } from "vitest";
import { keepUnchanged } from "./keepUnchanged";

const before = {
  name: "P",
  traces: [
    {
      id: "t1",
      variables: [
        { id: "a", name: "A" },
        { id: "b", name: "B" },
      ],
    },
    { id: "t2", variables: [] as { id: string; name: string }[] },
  ],
};

describe("keepUnchanged", () => {
  it("gives back the earlier object when the new one equals it", () => {
    expect(keepUnchanged(before, structuredClone(before))).toBe(before);
  });

  it("keeps every unchanged part and takes each changed one with its path", () => {
    const next = structuredClone(before);
    next.traces[0].variables[1].name = "B2";
    const kept = keepUnchanged(before, next);
    expect(kept).toEqual(next);
    expect(kept).not.toBe(before);
    expect(kept.traces[0]).not.toBe(before.traces[0]);
    expect(kept.traces[0].variables[0]).toBe(before.traces[0].variables[0]);
    expect(kept.traces[0].variables[1]).not.toBe(before.traces[0].variables[1]);
    expect(kept.traces[1]).toBe(before.traces[1]);
  });

  it("follows items with an id to their new place; a new item shares nothing with its neighbours", () => {
    const next = structuredClone(before);
    next.traces.reverse();
    next.traces.splice(1, 0, { id: "copy", variables: [{ id: "a", name: "A" }] });
    const kept = keepUnchanged(before, next);
    expect(kept.traces[0]).toBe(before.traces[1]);
    expect(kept.traces[2]).toBe(before.traces[0]);
    expect(kept.traces[1].variables).not.toBe(before.traces[0].variables);
  });

  it.each([
    ["a field added", { ...before, description: "d" }],
    ["a field left out", { traces: before.traces }],
    ["a field set to undefined in place of a missing one", { ...before, description: undefined }],
    ["an item added", { ...before, traces: [...before.traces, { id: "t3", variables: [] }] }],
    ["an item removed", { ...before, traces: before.traces.slice(0, 1) }],
    ["an array in place of an object", { ...before, name: ["P"] }],
  ])("takes the new object with %s", (_name, next) => {
    const kept = keepUnchanged(before, structuredClone(next));
    expect(kept).toEqual(next);
    expect(kept).not.toBe(before);
  });

  it("treats NaN as equal to NaN and keeps other values as they come", () => {
    expect(keepUnchanged({ v: NaN }, { v: NaN })).toEqual({ v: NaN });
    expect(keepUnchanged(null, { v: 1 })).toEqual({ v: 1 });
    expect(keepUnchanged({ v: 1 }, null)).toBeNull();
  });
});
