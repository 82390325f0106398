import { describe, expect, test } from "vitest";
import stylesheet from "../styles.css?raw";
import { mergeClasses } from "./classNames";

// The theme's names as the stylesheet declares them, so a name added there is checked here.
const themeNames = (kind: string) =>
  [...stylesheet.matchAll(new RegExp(`--${kind}-([\\w-]+):`, "g"))].map(([, name]) => name);

describe("merging class lists", () => {
  test("the later of two utilities for one property wins, other properties stay", () => {
    expect(mergeClasses("flex text-xs text-ink-soft hover:bg-edge", "text-ink-bright hover:bg-rose-600")).toBe(
      "flex text-xs text-ink-bright hover:bg-rose-600",
    );
    expect(mergeClasses("rounded p-1", false, "text-brand")).toBe("rounded p-1 text-brand");
  });

  test.each(themeNames("color"))("the theme colour %s is a colour, not a size", (name) => {
    expect(mergeClasses(`text-xs text-ink-soft border-edge bg-panel text-${name} bg-${name}`)).toBe(
      `text-xs border-edge text-${name} bg-${name}`,
    );
  });

  test.each(themeNames("animate"))("the theme animation %s replaces another", (name) => {
    expect(mergeClasses(`animate-spin animate-${name}`)).toBe(`animate-${name}`);
  });
});
