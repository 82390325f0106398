import { useEffect, useRef, useState } from "react";

/**
 * The text of a field that saves while the user types. Its saves answer one after another,
 * so while any is outstanding the stored value is only on its way to the last entry and the
 * typed text stays. Once they have answered, a stored value other than the last entry
 * (someone else's edit) replaces the text. A failed last save leaves the stored value as it
 * was: `restoreAfterFailure` shows that value again, else the typed text stays.
 */
export function useFieldText<T>(stored: T, show: (value: T) => string, restoreAfterFailure: boolean) {
  const [text, setText] = useState(() => show(stored));
  const lastEntry = useRef(stored);
  const pendingSaves = useRef(0);
  const lastSaveFailed = useRef(false);
  // Counts answered saves, so that the last answer is compared with the stored value it left.
  const [answered, setAnswered] = useState(0);
  const showRef = useRef(show);
  showRef.current = show;

  useEffect(() => {
    if (pendingSaves.current > 0) return;
    const failed = lastSaveFailed.current;
    lastSaveFailed.current = false;
    if (Object.is(stored, lastEntry.current) || (failed && !restoreAfterFailure)) return;
    lastEntry.current = stored;
    setText(showRef.current(stored));
  }, [stored, answered, restoreAfterFailure]);

  /** Shows `next`, and saves `entry` unless the field stands for it already. */
  function typed(next: string, entry: T, save: (value: T) => Promise<boolean>): void {
    setText(next);
    if (Object.is(entry, lastEntry.current)) return;
    lastEntry.current = entry;
    pendingSaves.current += 1;
    void save(entry).then((saved) => {
      pendingSaves.current -= 1;
      lastSaveFailed.current = !saved;
      setAnswered((count) => count + 1);
    });
  }

  return { text, typed, setText };
}
