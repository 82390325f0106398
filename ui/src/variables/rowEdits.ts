// Table edits. Each is handed on as a change of the list, applied to the list as it is
// when the edit is saved: an edit made while an earlier one is still being saved then
// keeps that earlier one instead of writing back the list shown before it.
import { readInteger } from "./entryReading";

export type SourceListEdit<T> = (rows: T[]) => T[];

export const withRowChanged = <T,>(rows: T[], index: number, fields: Partial<T>): T[] =>
  rows.map((row, position) => (position === index ? { ...row, ...fields } : row));

export const withoutRow = <T,>(rows: T[], index: number): T[] => rows.filter((_, position) => position !== index);

/** A commit for a text cell: any text as typed; an unchanged text writes nothing. */
export function textCommit(current: string, write: (text: string) => void) {
  return (text: string): boolean => {
    if (text !== current) write(text);
    return true;
  };
}

/** A commit for an integer cell or field within min..max. */
export function integerCommit(current: number, min: number, max: number | undefined, write: (value: number) => void) {
  return (text: string): boolean => {
    const value = readInteger(text, min, max);
    if (value === null) return false;
    if (value !== current) write(value);
    return true;
  };
}
