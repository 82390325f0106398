// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UpdateStatus } from "../api/types";
import { resetShell } from "../testing/fakeShell";
import { buttonNamed, click, render, type Rendered } from "../testing/render";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { useUpdateStatus } from "../stores/updateStatus";
import { SettingsDialog } from "./SettingsDialog";

const status = (change: Partial<UpdateStatus>): UpdateStatus => ({
  currentVersion: "0.1.0",
  latestVersion: null,
  updateAvailable: false,
  releaseName: null,
  notes: null,
  releaseUrl: null,
  downloadUrl: null,
  error: null,
  ...change,
});

let view: Rendered | null = null;
const onClose = vi.fn();
const heading = () => view!.container.querySelector("h3")?.textContent;
const dialogText = () => view!.container.textContent ?? "";

async function show(open: boolean, initialSection: "general" | "updates" = "general") {
  const node = <SettingsDialog open={open} onClose={onClose} initialSection={initialSection} />;
  if (view) return act(async () => view!.rerender(node));
  view = await render(node);
}

beforeEach(() => {
  resetShell();
  onClose.mockClear();
  useUpdateStatus.setState({ status: null, checking: false });
});
afterEach(() => {
  view?.unmount();
  view = null;
});

describe("settings dialog", () => {
  it("opens at its initial section, follows it while open, and closes only through its close button", async () => {
    await show(true);
    expect(heading()).toBe("General");
    await click(buttonNamed(view!.container, "About"));
    expect(heading()).toBe("About");
    await show(true, "updates");
    expect(heading()).toBe("Updates");
    await act(async () => document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    await click(view!.container.firstElementChild);
    expect(onClose).not.toHaveBeenCalled();
    await click(buttonNamed(view!.container, "Close"));
    expect(onClose).toHaveBeenCalledOnce();
    await show(false, "general");
    expect(view!.container.innerHTML).toBe("");
    await show(true, "general");
    expect(heading()).toBe("General");
  });

  it.each([
    [status({}), "No releases have been published yet — you are on 0.1."],
    [status({ latestVersion: "0.1.4" }), "You are up to date (0.1)."],
    [status({ error: "timed out" }), "Update check failed: timed out"],
  ])("reports the release check: %#", async (answer, line) => {
    useUpdateStatus.setState({ status: answer });
    await show(true, "updates");
    expect(dialogText()).toContain(line);
    expect(dialogText()).toContain("Current version: 0.1");
  });

  it("shows release notes as text and offers only the web links the feed gave", async () => {
    useUpdateStatus.setState({
      status: status({
        latestVersion: "0.2.0",
        updateAvailable: true,
        releaseName: "<b>Spring</b>",
        notes: "<img src=x onerror=alert(1)>fixed",
        releaseUrl: "https://forge.example/r/0.2.0",
        downloadUrl: "file:///bin/sh",
      }),
    });
    await show(true, "updates");
    expect(dialogText()).toContain("Version 0.2 is available (you have 0.1).");
    expect(view!.container.querySelector("pre")?.textContent).toBe("<img src=x onerror=alert(1)>fixed");
    expect(view!.container.querySelector("img, b")).toBeNull();
    expect(buttonNamed(view!.container, "Download")).toBeNull();
    expect(buttonNamed(view!.container, "Release page")).not.toBeNull();
  });
});
