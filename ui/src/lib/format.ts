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
