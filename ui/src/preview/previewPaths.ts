// Turning a JSON path of a telegram into a TCP source variable, and the line cap.
import type { TcpPreviewLine, TcpVariableSpec } from "../api/types";

export const maxPreviewLines = 300;
export const previewVariableColor = "#38bdf8";

/** Runs of anything but ASCII letters and digits become one "-", none at the ends; "var" when empty. */
export function pathSlug(path: string): string {
  const slug = path.replace(/[^A-Za-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
  return slug === "" ? "var" : slug;
}

/** The part after the last dot, or the whole path. */
export function lastPathSegment(path: string): string {
  return path.slice(path.lastIndexOf(".") + 1);
}

/** `base`, else the first of base-2, base-3, … that no id in `taken` is. */
export function uniqueId(base: string, taken: ReadonlySet<string>): string {
  if (!taken.has(base)) return base;
  let suffix = 2;
  while (taken.has(`${base}-${suffix}`)) suffix += 1;
  return `${base}-${suffix}`;
}

export function previewVariable(path: string, existing: TcpVariableSpec[]): TcpVariableSpec {
  return {
    id: uniqueId(pathSlug(path), new Set(existing.map((variable) => variable.id))),
    name: lastPathSegment(path),
    measureId: null,
    color: previewVariableColor,
    jsonPath: path,
  };
}

/** The lines with `line` appended, the oldest dropped beyond the cap. */
export function withLine(lines: TcpPreviewLine[], line: TcpPreviewLine): TcpPreviewLine[] {
  const next = [...lines, line];
  return next.length > maxPreviewLines ? next.slice(next.length - maxPreviewLines) : next;
}

/** The newest valid telegram, parsed; undefined when there is none or it does not parse. */
export function newestTelegram(lines: TcpPreviewLine[]): { value: unknown } | undefined {
  for (let index = lines.length - 1; index >= 0; index -= 1) {
    if (!lines[index].validJson) continue;
    try {
      return { value: JSON.parse(lines[index].text) };
    } catch {
      return undefined;
    }
  }
  return undefined;
}
