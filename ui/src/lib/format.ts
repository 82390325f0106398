// Small formatters and parsers shared by many views.

const pad = (value: number, width: number) => String(value).padStart(width, "0");

/** Local wall-clock time with milliseconds, "HH:MM:SS.mmm". */
export function formatClock(ts: number): string {
  const date = new Date(ts);
  return `${pad(date.getHours(), 2)}:${pad(date.getMinutes(), 2)}:${pad(date.getSeconds(), 2)}.${pad(date.getMilliseconds(), 3)}`;
}

/** A signed duration: seconds with three decimals from one second on, else whole milliseconds. */
export function formatDelta(ms: number): string {
  const sign = ms < 0 ? "-" : "";
  const magnitude = Math.abs(ms);
  if (magnitude >= 1000) return `${sign}${(magnitude / 1000).toFixed(3)} s`;
  return `${sign}${Math.round(magnitude)} ms`;
}

/**
 * The shortest decimal text that reads back to the same number, written out in full:
 * 1e21 gives 1000000000000000000000 and 2.5e-9 gives 0.0000000025, never an exponent.
 */
export function decimalText(value: number): string {
  const text = String(value);
  const exponentAt = text.indexOf("e");
  if (exponentAt < 0) return text;
  const sign = value < 0 ? "-" : "";
  const digits = text.slice(sign.length, exponentAt).replace(".", "");
  // The exponent form has one digit before its point; JavaScript uses it only from
  // 1e21 up, past every digit it keeps, and from 1e-7 down.
  const point = 1 + Number(text.slice(exponentAt + 1));
  return point > 0 ? `${sign}${digits.padEnd(point, "0")}` : `${sign}0.${"0".repeat(-point)}${digits}`;
}

/** "major.minor" of a version text. */
export function majorMinor(version: string): string {
  return version.split(".").slice(0, 2).join(".");
}

/** The finite number an input field holds, or null. */
export function parseNumber(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}
