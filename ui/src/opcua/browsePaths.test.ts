import { beforeEach, describe, expect, it } from "vitest";
import { browsePathsKey, readBrowsePaths, stepInto, storePath, storedPath } from "./browsePaths";

class MemoryStorage {
  items = new Map<string, string>();
  failWrites = false;
  get length() {
    return this.items.size;
  }
  clear() {
    this.items.clear();
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  key() {
    return null;
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new Error("QuotaExceededError");
    this.items.set(key, value);
  }
}

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
});
const asStorage = () => storage as unknown as Storage;

const endpoint = "opc.tcp://127.0.0.1:4840";
const server = [
  { id: "ns=0;i=84", name: "Root" },
  { id: "ns=0;i=85", name: "Objects" },
  { id: "ns=0;i=2253", name: "Server" },
];

describe("stored browse paths", () => {
  it.each([
    ["missing key", null, {}],
    ["not JSON", "{oops", {}],
    ["a list", "[1,2]", {}],
    ["null", "null", {}],
    ["an object", '{"a":[]}', { a: [] }],
  ])("readBrowsePaths of %s", (_, text, expected) => {
    if (text !== null) storage.setItem(browsePathsKey, text);
    expect(readBrowsePaths(asStorage())).toEqual(expected);
  });

  it.each([
    ["an empty list", []],
    ["a step without a text name", [{ id: "ns=0;i=84" }]],
    ["a step that is null", [null]],
    ["a text", "Root"],
  ])("a stored entry that is %s counts as absent", (_, entry) => {
    storage.setItem(browsePathsKey, JSON.stringify({ [endpoint]: entry }));
    expect(storedPath(asStorage(), endpoint)).toBeNull();
  });

  it("stores per endpoint, keeps the others, and reads back exactly the endpoint's text", () => {
    storePath(asStorage(), "opc.tcp://other:4840", server.slice(0, 1));
    storePath(asStorage(), endpoint, server);
    expect(storedPath(asStorage(), endpoint)).toEqual(server);
    expect(storedPath(asStorage(), "opc.tcp://other:4840")).toEqual(server.slice(0, 1));
    expect(storedPath(asStorage(), ` ${endpoint}`)).toBeNull();
  });

  it("replaces a stored list by an object at the next write", () => {
    storage.setItem(browsePathsKey, "[]");
    storePath(asStorage(), endpoint, server);
    expect(JSON.parse(storage.getItem(browsePathsKey)!)).toEqual({ [endpoint]: server });
  });

  it("ignores a storage that refuses writes", () => {
    storage.failWrites = true;
    expect(() => storePath(asStorage(), endpoint, server)).not.toThrow();
  });
});

describe("stepInto", () => {
  const node = {
    nodeId: "ns=1;s=X",
    browseName: "1:X",
    displayName: "Ex",
    nodeClass: "Variable",
    dataType: null,
    hasChildren: false,
  };
  it.each([
    ["the display name", node, "Ex"],
    ["the browse name when the display name is empty", { ...node, displayName: "" }, "1:X"],
    ["the node id when both are empty", { ...node, displayName: "", browseName: "" }, "ns=1;s=X"],
  ])("names the step by %s", (_, info, name) => {
    expect(stepInto(info)).toEqual({ id: "ns=1;s=X", name });
  });
});
