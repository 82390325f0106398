import { selectedConfig } from "../api/sourceSelection";
import type { SourceConfig } from "../api/types";

/** The poll period of the configuration the source's kind selects. */
export function sourceRateMs(source: SourceConfig): number {
  return selectedConfig(source).config.rateMs;
}

/** The chart window of the configuration the source's kind selects, in seconds. */
export function sourceWindowSecs(source: SourceConfig): number {
  return selectedConfig(source).config.windowSecs;
}
