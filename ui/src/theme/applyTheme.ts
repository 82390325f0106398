import { accentShades, neutralShades, themeProperties } from "./accent";

/** Shows `accent` on the root element; a custom accent writes all fifteen properties inline. */
export function applyTheme(accent: string, customAccent: string, root: HTMLElement = document.documentElement): void {
  for (const property of themeProperties) root.style.removeProperty(property);
  root.dataset.accent = accent;
  if (accent !== "custom") return;
  for (const [shade, color] of Object.entries(accentShades(customAccent))) {
    root.style.setProperty(`--brand-${shade}`, color);
  }
  for (const [token, color] of Object.entries(neutralShades(customAccent))) {
    root.style.setProperty(`--${token}`, color);
  }
}
