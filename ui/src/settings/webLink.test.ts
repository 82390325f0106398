import { describe, expect, it } from "vitest";
import { webLink } from "./webLink";

describe("webLink", () => {
  it.each([
    ["https://forge.example/r/1", "https://forge.example/r/1"],
    ["http://127.0.0.1:8443/x.deb", "http://127.0.0.1:8443/x.deb"],
    ["file:///etc/passwd", null],
    ["javascript:alert(1)", null],
    ["mailto:a@b.c", null],
    ["/relative/path", null],
    ["", null],
    [null, null],
  ])("%s -> %s", (address, expected) => expect(webLink(address)).toBe(expected));
});
