import { useEffect, useRef, useState } from "react";

/**
 * The text of a field that writes while the user types. Saves answer one after
 * another, so the stored value passes through the field's own earlier writes on
 * its way to the last one: those echoes leave the typed text alone. Any other
 * stored value (someone else's edit) replaces the text.
 */
export function useFieldText<T>(stored: T, show: (value: T) => string) {
  const [text, setText] = useState(() => show(stored));
  const ownWrites = useRef<T[]>([stored]);
  const showRef = useRef(show);
  showRef.current = show;

  useEffect(() => {
    const writes = ownWrites.current;
    if (Object.is(stored, writes[writes.length - 1])) {
      ownWrites.current = [stored];
    } else if (!writes.some((written) => Object.is(written, stored))) {
      ownWrites.current = [stored];
      setText(showRef.current(stored));
    }
  }, [stored]);

  /** Shows `typed` and remembers `written` as what this field stands for now. */
  function typed(next: string, written: T): void {
    setText(next);
    ownWrites.current = [...ownWrites.current, written];
  }

  return { text, typed, setText };
}
