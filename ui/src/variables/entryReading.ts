// How the configuration fields read what the user typed.
import { parseNumber } from "../lib/format";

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

/** What a field remembers after a change of its text, and whether that is written. */
export interface FieldCommit {
  next: number | null;
  write: boolean;
}

/** An optional number: anything that is not a finite number means "none". */
export function optionalNumberCommit(text: string, stored: number | null): FieldCommit {
  const next = parseNumber(text);
  return { next, write: next !== stored };
}

export const minGridLines = 1;
export const maxGridLines = 20;

/** The grid-line count a field shows for a stored one: empty (null) for automatic or below 1. */
export function gridLinesValue(stored: number | null | undefined): number | null {
  if (stored === null || stored === undefined) return null;
  const rounded = Math.round(stored);
  if (rounded < minGridLines) return null;
  return Math.min(rounded, maxGridLines);
}

/** A grid-line count: blank means automatic, other non-numbers change nothing (null). */
export function gridLinesCommit(text: string, value: number | null): FieldCommit | null {
  if (text.trim() === "") return { next: null, write: value !== null };
  const number = Number(text);
  if (!Number.isFinite(number)) return null;
  const next = Math.min(maxGridLines, Math.max(minGridLines, Math.round(number)));
  return { next, write: next !== value };
}
