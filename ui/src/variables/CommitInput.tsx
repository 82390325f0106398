import { useEffect, useRef, useState, type CSSProperties } from "react";

interface CommitInputProps<T extends string | number> {
  value: T;
  /** The value an entry stands for, or null when it is refused. */
  read: (text: string) => T | null;
  /** Saves an accepted value; settles once the save has answered. */
  write: (value: T) => Promise<unknown>;
  style?: CSSProperties;
  className?: string;
  title?: string;
  placeholder?: string;
  type?: "text" | "number";
  min?: number;
  disabled?: boolean;
  label?: string;
}

/**
 * A field that writes only when it is left (or on Enter), never while typing. Until its
 * saves have answered the stored value lags behind, so an entry is compared with the
 * field's last saved entry: the last entry always lands, also when it equals the stored value.
 */
export function CommitInput<T extends string | number>(props: CommitInputProps<T>) {
  const { value, read, write, style, className = "", title, placeholder, type = "text", min, disabled, label } = props;
  const [text, setText] = useState(String(value));
  const typedSinceShown = useRef(false);
  const pendingSaves = useRef(0);
  const lastEntry = useRef<T>(value);

  // A stored value that arrives while the user types must not replace the typed text.
  useEffect(() => {
    if (!typedSinceShown.current) setText(String(value));
  }, [value]);

  function save(entry: T) {
    lastEntry.current = entry;
    pendingSaves.current += 1;
    void write(entry).finally(() => (pendingSaves.current -= 1));
  }

  function leave() {
    typedSinceShown.current = false;
    const entry = disabled ? null : read(text);
    const standsFor = pendingSaves.current > 0 ? lastEntry.current : value;
    if (entry !== null && entry !== standsFor) save(entry);
    setText(String(value));
  }

  return (
    <input
      className={`input ${className}`}
      style={style}
      type={type}
      min={min}
      title={title}
      placeholder={placeholder}
      disabled={disabled}
      aria-label={label}
      value={text}
      onChange={(event) => {
        typedSinceShown.current = true;
        setText(event.target.value);
      }}
      onKeyDown={(event) => {
        if (event.key === "Enter") event.currentTarget.blur();
      }}
      onBlur={leave}
    />
  );
}
