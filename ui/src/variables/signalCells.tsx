import type { SignalSpec } from "../api/types";
import { CommitInput } from "./CommitInput";
import { textCommit } from "./rowEdits";

/** The Id and Name cells that every source variable table starts its rows with. */
export function signalCells(row: SignalSpec, change: (fields: Partial<SignalSpec>) => void) {
  return [
    <CommitInput key="id" label="Id" value={row.id} commit={textCommit(row.id, (id) => change({ id }))} />,
    <CommitInput key="name" label="Name" value={row.name} commit={textCommit(row.name, (name) => change({ name }))} />,
  ];
}
