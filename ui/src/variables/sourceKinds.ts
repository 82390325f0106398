import type { SourceKind } from "../api/types";

export const sourceKindLabels: Record<SourceKind, string> = {
  sim: "Simulation",
  tcp: "TCP / JSON",
  s7: "Siemens S7",
  opcUa: "OPC UA",
};

export const sourceKindOptions = (Object.keys(sourceKindLabels) as SourceKind[]).map((kind) => ({
  value: kind,
  label: sourceKindLabels[kind],
}));

export const readModeOptions = [
  { value: "poll" as const, label: "Poll (Read)" },
  { value: "subscribe" as const, label: "Subscribe" },
];
