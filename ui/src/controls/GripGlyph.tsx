/** The two diagonal strokes of a resize grip, in the ghost text colour, soft under the pointer of a `group` parent. */
export function GripGlyph() {
  return (
    <svg
      viewBox="0 0 10 10"
      className="h-full w-full text-ink-ghost group-hover:text-ink-soft"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.5}
      strokeLinecap="round"
      aria-hidden="true"
    >
      <path d="M9 2 2 9M9 6.5 6.5 9" />
    </svg>
  );
}
