import { useEffect, useState, type CSSProperties } from "react";

interface CommitInputProps {
  value: string | number;
  /** Answers whether the text was accepted; the field shows the stored value again either way. */
  commit: (text: string) => boolean;
  style?: CSSProperties;
  className?: string;
  title?: string;
  placeholder?: string;
  type?: "text" | "number";
  min?: number;
  disabled?: boolean;
  label?: string;
}

/** A field that writes only when it is left (or on Enter), never while typing. */
export function CommitInput({ value, commit, style, className = "", title, placeholder, type = "text", min, disabled, label }: CommitInputProps) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);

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
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        if (event.key === "Enter") event.currentTarget.blur();
      }}
      onBlur={() => {
        if (!disabled) commit(text);
        setText(String(value));
      }}
    />
  );
}
