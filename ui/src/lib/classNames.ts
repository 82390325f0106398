// Class lists composed from parts: of two utilities for the same property the later one
// wins, whatever order the built stylesheet gives them.
import { extendTailwindMerge } from "tailwind-merge";

// The theme's own names (the @theme blocks of styles.css), so that e.g. "text-ink-soft"
// is known as a colour and "animate-live-pulse" as an animation.
const themeColors = [
  "brand",
  "brand-soft",
  "brand-softest",
  "brand-faint",
  "brand-dim",
  "surface",
  "panel",
  "edge",
  "edge-strong",
  "ink-ghost",
  "ink-faint",
  "ink-dim",
  "ink-soft",
  "ink",
  "ink-bright",
];
const themeAnimations = ["live-pulse"];

export const mergeClasses = extendTailwindMerge({
  extend: { theme: { color: themeColors, animate: themeAnimations } },
});
