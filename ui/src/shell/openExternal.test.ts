import { describe, expect, test, vi } from "vitest";

const opened = vi.hoisted(() => [] as string[]);
vi.mock("./index", () => ({ openUrl: async (url: string) => void opened.push(url) }));

import { openExternal } from "./openExternal";

describe("openExternal", () => {
  test.each([
    { url: "https://forge.example/korvan/KorvanQX/releases/tag/v1.2.0", opens: true },
    { url: "http://example.com/", opens: true },
    { url: "HTTPS://EXAMPLE.COM/", opens: true },
    { url: "file:///etc/passwd", opens: false },
    { url: "javascript:alert(1)", opens: false },
    { url: "mailto:someone@example.com", opens: false },
    { url: "smb://host/share", opens: false },
    { url: "/usr/bin/xterm", opens: false },
    { url: "", opens: false },
  ])("$url opens: $opens", ({ url, opens }) => {
    opened.length = 0;
    openExternal(url);
    expect(opened.length).toBe(opens ? 1 : 0);
  });
});
