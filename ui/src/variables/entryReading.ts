// How the configuration fields read what the user typed.

/**
 * An integer entry: blanks ignored, an empty text reads as 0 (a number field hands
 * over an empty text for content that is no number), halves round upwards; null
 * when the result is not finite or lies outside min..max.
 */
export function readInteger(text: string, min: number, max = Number.POSITIVE_INFINITY): number | null {
  const value = Math.round(Number(text));
  if (!Number.isFinite(value) || value < min || value > max) return null;
  return value;
}

/** The reading of an integer field or cell within min..max. */
export const integerEntry =
  (min: number, max?: number) =>
  (text: string): number | null =>
    readInteger(text, min, max);

/** The reading of a text field or cell: any text as typed. */
export const textEntry = (text: string): string => text;

export const minGridLines = 1;
export const maxGridLines = 20;

/** The grid-line count a field shows for a stored one: empty (null) for automatic or below 1. */
export function gridLinesValue(stored: number | null | undefined): number | null {
  if (stored === null || stored === undefined) return null;
  const rounded = Math.round(stored);
  if (rounded < minGridLines) return null;
  return Math.min(rounded, maxGridLines);
}

/** A grid-line entry: blank means automatic (null); undefined for text that is no number, which changes nothing. */
export function readGridLines(text: string): number | null | undefined {
  if (text.trim() === "") return null;
  const number = Number(text);
  if (!Number.isFinite(number)) return undefined;
  return Math.min(maxGridLines, Math.max(minGridLines, Math.round(number)));
}
