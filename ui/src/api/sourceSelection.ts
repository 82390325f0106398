// The one place that maps a source's kind to the configuration it selects.
import type { SourceConfig, SourceKind } from "./types";

// The OPC UA settings sit under "opcua" in lower case, while the kind is "opcUa".
const configKeys = { sim: "sim", tcp: "tcp", s7: "s7", opcUa: "opcua" } as const satisfies Record<
  SourceKind,
  keyof SourceConfig
>;

export type ConfigKey<K extends SourceKind = SourceKind> = (typeof configKeys)[K];

/** The key of the configuration that a kind selects. */
export const configKey = <K extends SourceKind>(kind: K): ConfigKey<K> => configKeys[kind];

/** A source's kind with the configuration it selects; checking `kind` narrows `config`. */
export type SelectedConfig = { [K in SourceKind]: { kind: K; config: SourceConfig[ConfigKey<K>] } }[SourceKind];

export const selectedConfig = (source: SourceConfig): SelectedConfig =>
  ({ kind: source.kind, config: source[configKey(source.kind)] }) as SelectedConfig;
