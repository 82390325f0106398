/** A colour square that opens the platform colour picker; every pick is written at once. */
export function ColorSwatch({
  color,
  size,
  title,
  onColor,
}: {
  color: string;
  size: number;
  title: string;
  onColor: (color: string) => void;
}) {
  return (
    <label
      className="relative block shrink-0 cursor-pointer rounded-sm border border-edge-strong"
      style={{ width: size, height: size, backgroundColor: color }}
      title={title}
    >
      <input
        type="color"
        aria-label={title}
        className="absolute inset-0 h-full w-full cursor-pointer opacity-0"
        value={color}
        onChange={(event) => onColor(event.target.value)}
      />
    </label>
  );
}
