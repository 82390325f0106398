import type { SignalSpec } from "../api/types";
import { CommitInput } from "./CommitInput";
import { textEntry } from "./entryReading";

/** The Id and Name cells that every source variable table starts its rows with. */
export function signalCells(row: SignalSpec, change: (fields: Partial<SignalSpec>) => Promise<unknown>) {
  return [
    <CommitInput key="id" label="Id" value={row.id} read={textEntry} write={(id) => change({ id })} />,
    <CommitInput key="name" label="Name" value={row.name} read={textEntry} write={(name) => change({ name })} />,
  ];
}
