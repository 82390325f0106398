// The last messages of every trace's streams as short texts.
import { create } from "zustand";
import type { DataEvent } from "../api/types";

export const maxLogEntries = 300;

export interface LogEntry {
  ts: number;
  text: string;
}

export interface NamedVariable {
  id: string;
  name: string;
}

export interface StreamLogState {
  entries: Record<string, LogEntry[]>;
  push: (traceId: string, message: DataEvent, variables: NamedVariable[]) => void;
  clear: (traceId: string) => void;
}

const dash = " \u2014 ";

function formatValue(value: number | null): string {
  return value === null ? "null" : value.toFixed(3);
}

export function formatLogEntry(message: DataEvent, variables: NamedVariable[]): string {
  switch (message.event) {
    case "metadata":
      return `metadata${dash}${message.variables.length} variables [${message.variables.map((v) => v.id).join(", ")}]`;
    case "batch": {
      const samples = message.samples.map(({ variableId, value }) => {
        const name = variables.find((variable) => variable.id === variableId)?.name ?? variableId;
        return `${name}=${formatValue(value)}`;
      });
      return `batch t=${message.timestamp}${dash}${samples.join("  ")}`;
    }
    case "stopped":
      return "stopped";
    case "error":
      return `error${dash}${message.message}`;
  }
}

export const useStreamLog = create<StreamLogState>()((set) => ({
  entries: {},
  push: (traceId, message, variables) =>
    set((state) => {
      const entry = { ts: Date.now(), text: formatLogEntry(message, variables) };
      const list = [...(state.entries[traceId] ?? []), entry];
      if (list.length > maxLogEntries) list.splice(0, list.length - maxLogEntries);
      return { entries: { ...state.entries, [traceId]: list } };
    }),
  clear: (traceId) =>
    set((state) => {
      if (state.entries[traceId]?.length === 0) return state;
      return { entries: { ...state.entries, [traceId]: [] } };
    }),
}));
