// The two glyphs only the toolbar uses.
import { Glyph } from "../controls/icons";

/** Two vertical bars with a double-headed arrow between them. */
export function MeasureIcon() {
  return (
    <Glyph size={14}>
      <path d="M4 4v16M20 4v16M7 12h10M10 9l-3 3 3 3M14 9l3 3-3 3" />
    </Glyph>
  );
}

/** A warning triangle with an exclamation mark. */
export function AlertIcon() {
  return (
    <Glyph size={13}>
      <path d="M10.3 3.9 1.8 18a2 2 0 0 0 1.7 3h17a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0zM12 9v4M12 17h.01" />
    </Glyph>
  );
}
