// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { readChartColors } from "./chartColors";

const root = document.documentElement;
afterEach(() => root.removeAttribute("style"));

describe("readChartColors", () => {
  it("falls back to fixed colours when the theme properties are empty", () => {
    expect(readChartColors()).toEqual({
      axis: "#677e89",
      split: "#22323a",
      tooltipBackground: "#141f24eb",
      tooltipBorder: "#364e59",
      tooltipText: "#e2eaee",
      pointer: "#4d656f",
    });
  });

  it.each([
    ["a six-digit panel colour gets its alpha appended", " #281015 ", "#281015eb"],
    ["any other panel colour gives the fixed translucent one", "rgb(1, 2, 3)", "rgba(15, 23, 42, 0.92)"],
  ])("%s", (_name, panel, expected) => {
    root.style.setProperty("--panel", panel);
    root.style.setProperty("--ink-faint", "#906069");
    expect(readChartColors()).toMatchObject({ tooltipBackground: expected, axis: "#906069" });
  });
});
