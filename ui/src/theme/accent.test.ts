import { describe, expect, it } from "vitest";
import palettesCss from "../palettes.css?raw";
import { accentShades, neutralShades } from "./accent";

const defaultBrand = { "200": "#f0f6fe", "300": "#bad3fc", "400": "#71a4f8", "500": "#3b82f6", "800": "#094dbd" };
const greyNeutrals = {
  surface: "#0d0d0d",
  panel: "#1c1c1c",
  edge: "#2e2e2e",
  "edge-strong": "#474747",
  "ink-ghost": "#5e5e5e",
  "ink-faint": "#787878",
  "ink-dim": "#a6a6a6",
  "ink-soft": "#d1d1d1",
  ink: "#e8e8e8",
  "ink-bright": "#f5f5f5",
};
const defaultNeutrals = {
  surface: "#060b14",
  panel: "#101928",
  edge: "#1c2a3f",
  "edge-strong": "#2f4260",
  "ink-ghost": "#465877",
  "ink-faint": "#607290",
  "ink-dim": "#94a1b8",
  "ink-soft": "#c4cede",
  ink: "#e0e6f0",
  "ink-bright": "#f1f4f9",
};
// The fallback palette must be the stylesheet's root (sky) palette, which applies before
// any accent is chosen.
function rootPalette(): Record<string, string> {
  const rule = /:root,\s*:root\[data-accent="sky"\]\s*\{([^}]*)\}/.exec(palettesCss);
  if (!rule) throw new Error("palettes.css has no root rule");
  return Object.fromEntries(
    [...rule[1].matchAll(/--([\w-]+):\s*([^;]+);/g)].map(([, name, value]) => [name, value.trim()]),
  );
}
const stylesheet = rootPalette();
const skyBrand = Object.fromEntries(
  ["200", "300", "400", "500", "800"].map((shade) => [shade, stylesheet[`brand-${shade}`]]),
);
const skyNeutrals = Object.fromEntries(Object.keys(greyNeutrals).map((token) => [token, stylesheet[token]]));

describe("accentShades", () => {
  it.each([
    ["the default custom accent", "#3b82f6", defaultBrand],
    ["no hash", "3b82f6", defaultBrand],
    ["capitals and spaces", "  #3B82F6 \n", defaultBrand],
    [
      "white clamps the light shades",
      "#ffffff",
      { "200": "#f7f7f7", "300": "#f7f7f7", "400": "#f7f7f7", "500": "#f7f7f7", "800": "#c9c9c9" },
    ],
    [
      "black clamps the dark shades",
      "#000000",
      { "200": "#636363", "300": "#424242", "400": "#1c1c1c", "500": "#080808", "800": "#080808" },
    ],
    ["five digits fall back to sky", "#3b82f", skyBrand],
    ["seven digits fall back to sky", "#3b82f6a", skyBrand],
    ["non-hex falls back to sky", "#3b82g6", skyBrand],
    ["empty falls back to sky", "", skyBrand],
  ])("%s", (_name, input, expected) => {
    const shades = accentShades(input);
    expect(shades).toEqual(expected);
    expect(Object.keys(shades)).toEqual(["200", "300", "400", "500", "800"]);
  });
});

describe("neutralShades", () => {
  it.each([
    ["the default custom accent", "#3b82f6", defaultNeutrals],
    ["capitals and spaces", " 3B82F6 ", defaultNeutrals],
    ["white is grey", "#ffffff", greyNeutrals],
    ["black is grey", "#000000", greyNeutrals],
    ["middle grey is grey", "#808080", greyNeutrals],
    ["unreadable falls back to sky", "#12345", skyNeutrals],
  ])("%s", (_name, input, expected) => {
    const tokens = neutralShades(input);
    expect(tokens).toEqual(expected);
    expect(Object.keys(tokens)).toEqual(Object.keys(skyNeutrals));
  });
});
