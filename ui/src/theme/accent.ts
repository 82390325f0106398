// Derives the fifteen theme properties from a custom accent colour.

export type BrandShade = "200" | "300" | "400" | "500" | "800";
export type NeutralToken =
  | "surface"
  | "panel"
  | "edge"
  | "edge-strong"
  | "ink-ghost"
  | "ink-faint"
  | "ink-dim"
  | "ink-soft"
  | "ink"
  | "ink-bright";

export const shadeOffsets: ReadonlyArray<readonly [BrandShade, number]> = [
  ["200", 39],
  ["300", 26],
  ["400", 11],
  ["500", 0],
  ["800", -21],
];

export const neutralTones: ReadonlyArray<readonly [NeutralToken, number, number]> = [
  ["surface", 55, 5],
  ["panel", 42, 11],
  ["edge", 38, 18],
  ["edge-strong", 34, 28],
  ["ink-ghost", 26, 37],
  ["ink-faint", 20, 47],
  ["ink-dim", 20, 65],
  ["ink-soft", 28, 82],
  ["ink", 34, 91],
  ["ink-bright", 42, 96],
];

const skyBrand: Record<BrandShade, string> = {
  "200": "#bae6fd",
  "300": "#7dd3fc",
  "400": "#38bdf8",
  "500": "#0ea5e9",
  "800": "#075985",
};

const skyNeutrals: Record<NeutralToken, string> = {
  surface: "#060f14",
  panel: "#102028",
  edge: "#1c343f",
  "edge-strong": "#2f5060",
  "ink-ghost": "#466777",
  "ink-faint": "#608190",
  "ink-dim": "#94acb8",
  "ink-soft": "#c4d6de",
  ink: "#e0ebf0",
  "ink-bright": "#f1f6f9",
};

/** Every theme property name, brand shades first. */
export const themeProperties: readonly string[] = [
  ...shadeOffsets.map(([shade]) => `--brand-${shade}`),
  ...neutralTones.map(([token]) => `--${token}`),
];

interface Rgb {
  red: number;
  green: number;
  blue: number;
}

export function parseHexColor(text: string): Rgb | null {
  const match = /^#?([0-9a-fA-F]{6})$/.exec(text.trim());
  if (!match) return null;
  const value = parseInt(match[1], 16);
  return { red: (value >> 16) & 0xff, green: (value >> 8) & 0xff, blue: value & 0xff };
}

export function rgbToHsl({ red, green, blue }: Rgb): { h: number; s: number; l: number } {
  const r = red / 255;
  const g = green / 255;
  const b = blue / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  if (max === min) return { h: 0, s: 0, l };
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let sixths: number;
  if (max === r) sixths = (g - b) / d + (g < b ? 6 : 0);
  else if (max === g) sixths = (b - r) / d + 2;
  else sixths = (r - g) / d + 4;
  return { h: sixths * 60, s, l };
}

export function hslToHex(h: number, s: number, l: number): string {
  const a = s * Math.min(l, 1 - l);
  const channel = (n: number) => {
    const k = (n + h / 30) % 12;
    const value = l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1));
    return Math.floor(255 * value + 0.5)
      .toString(16)
      .padStart(2, "0");
  };
  return `#${channel(0)}${channel(8)}${channel(4)}`;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export function accentShades(color: string): Record<BrandShade, string> {
  const rgb = parseHexColor(color);
  if (!rgb) return { ...skyBrand };
  const { h, s, l } = rgbToHsl(rgb);
  const shades = {} as Record<BrandShade, string>;
  for (const [shade, offset] of shadeOffsets) {
    shades[shade] = hslToHex(h, s, clamp(l + offset / 100, 0.03, 0.97));
  }
  return shades;
}

export function neutralShades(color: string): Record<NeutralToken, string> {
  const rgb = parseHexColor(color);
  if (!rgb) return { ...skyNeutrals };
  const { h, s } = rgbToHsl(rgb);
  const scale = Math.min(1, s / 0.6);
  const tokens = {} as Record<NeutralToken, string>;
  for (const [token, saturation, lightness] of neutralTones) {
    tokens[token] = hslToHex(h, (saturation / 100) * scale, lightness / 100);
  }
  return tokens;
}
