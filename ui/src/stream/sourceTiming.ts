import type { SourceConfig } from "../api/types";

function activeConfig(source: SourceConfig) {
  switch (source.kind) {
    case "sim":
      return source.sim;
    case "tcp":
      return source.tcp;
    case "s7":
      return source.s7;
    case "opcUa":
      return source.opcua;
  }
}

/** The poll period of the configuration the source's kind selects. */
export function sourceRateMs(source: SourceConfig): number {
  return activeConfig(source).rateMs;
}

/** The chart window of the configuration the source's kind selects, in seconds. */
export function sourceWindowSecs(source: SourceConfig): number {
  return activeConfig(source).windowSecs;
}
