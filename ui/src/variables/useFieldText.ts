import { useEffect, useRef, useState } from "react";

/**
 * The text of a field that writes while the user types: the text stays as typed,
 * and is replaced by the stored value only when that changes to something other
 * than the field's own last write (a save answered by someone else's edit).
 */
export function useFieldText<T>(stored: T, show: (value: T) => string) {
  const [text, setText] = useState(() => show(stored));
  const lastWrite = useRef<T>(stored);
  const showRef = useRef(show);
  showRef.current = show;

  useEffect(() => {
    if (!Object.is(stored, lastWrite.current)) {
      lastWrite.current = stored;
      setText(showRef.current(stored));
    }
  }, [stored]);

  /** Shows `typed` and remembers `written` as what this field stands for now. */
  function typed(next: string, written: T): void {
    setText(next);
    lastWrite.current = written;
  }

  return { text, typed, setText };
}
