// The core answers with a freshly parsed copy, so every object in it is new even
// where nothing changed. Keeping the earlier objects wherever the answer equals
// them lets the views that compare by identity skip what did not change.

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && Object.getPrototypeOf(value) === Object.prototype;

const idOf = (value: unknown): unknown => (isPlainObject(value) ? value.id : undefined);

/** The item of `previous` that `item` is a version of: the one with its id, else the one at its place. */
function earlierItem(previous: unknown[], item: unknown, index: number): unknown {
  const id = idOf(item);
  return id === undefined ? previous[index] : previous.find((candidate) => idOf(candidate) === id);
}

/** `next`, with each part that equals the same part of `previous` replaced by that part; `previous` itself when all is equal. */
export function keepUnchanged<T>(previous: unknown, next: T): T {
  if (Object.is(previous, next)) return previous as T;
  if (Array.isArray(next)) {
    if (!Array.isArray(previous)) return next;
    const kept = next.map((item: unknown, i) => keepUnchanged(earlierItem(previous, item, i), item));
    const same = kept.length === previous.length && kept.every((item, i) => item === previous[i]);
    return (same ? previous : kept) as T;
  }
  if (!isPlainObject(next) || !isPlainObject(previous)) return next;
  const kept: Record<string, unknown> = {};
  let same = Object.keys(previous).length === Object.keys(next).length;
  for (const [key, value] of Object.entries(next)) {
    kept[key] = keepUnchanged(previous[key], value);
    if (!(key in previous) || kept[key] !== previous[key]) same = false;
  }
  return (same ? previous : kept) as T;
}
