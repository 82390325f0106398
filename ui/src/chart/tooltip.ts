// The chart's tooltip: the time under the pointer once, then each signal's value as
// the find list writes it.
import { formatEventValue } from "../find/findEvents";
import { formatClock } from "../lib/format";

export interface TooltipEntry {
  seriesName?: string;
  marker?: unknown;
  value?: unknown;
  axisValue?: unknown;
}

const htmlEscapes: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

// Names are the user's own text, and the tooltip is HTML.
const escapeHtml = (text: string) => text.replace(/[&<>"']/g, (char) => htmlEscapes[char]);

function pointValue(value: unknown): number | null {
  const raw = Array.isArray(value) || ArrayBuffer.isView(value) ? (value as ArrayLike<unknown>)[1] : value;
  return typeof raw === "number" ? raw : null;
}

export function tooltipText(entries: TooltipEntry | TooltipEntry[]): string {
  const list = Array.isArray(entries) ? entries : [entries];
  if (list.length === 0) return "";
  const time = Number(list[0].axisValue);
  const lines = list.map(
    (entry) =>
      `${typeof entry.marker === "string" ? entry.marker : ""}${escapeHtml(entry.seriesName ?? "")}: <b>${formatEventValue(pointValue(entry.value))}</b>`,
  );
  return [Number.isFinite(time) ? formatClock(time) : "", ...lines].join("<br/>");
}
