import { useState } from "react";
import { CheckIcon, ChevronIcon, PlusIcon } from "../controls/icons";

interface JsonTreeProps {
  label: string;
  value: unknown;
  path: string;
  depth: number;
  /** The paths already turned into variables in this run. */
  used: readonly string[];
  onAdd: (path: string) => void;
}

const indent = (depth: number) => ({ paddingLeft: depth * 14 });
// Containers this deep and deeper start folded, so a large telegram opens readable.
const openDepthLimit = 3;

const isContainer = (value: unknown): value is object => value !== null && typeof value === "object";

// A parsed telegram's leaves: what is not a container is a text, a number, a boolean or null.
type JsonLeaf = string | number | boolean | null;

function leafText(value: JsonLeaf): string {
  if (value === null) return "null";
  return String(value);
}

function childPath(path: string, label: string): string {
  return path === "" ? label : `${path}.${label}`;
}

/** One node of a telegram's structure; numbers and booleans can become variables. */
export function JsonTree({ label, value, path, depth, used, onAdd }: JsonTreeProps) {
  const [open, setOpen] = useState(depth < openDepthLimit);
  const prefix = label === "" ? "" : `${label}: `;

  if (!isContainer(value)) {
    const addable = (typeof value === "number" || typeof value === "boolean") && path !== "";
    const bright = typeof value === "number" || typeof value === "boolean";
    return (
      <div className="flex items-center gap-2 py-px" style={indent(depth)}>
        <span className={bright ? "text-ink" : "text-ink-faint"}>
          {prefix}
          {leafText(value as JsonLeaf)}
        </span>
        {addable &&
          (used.includes(path) ? (
            <span className="inline-flex items-center gap-0.5 text-emerald-400">
              <CheckIcon size={11} /> added
            </span>
          ) : (
            <button
              type="button"
              className="inline-flex items-center gap-0.5 rounded px-1 text-[10px] text-brand-soft hover:bg-edge"
              title={`Add a variable with JSON path "${path}"`}
              onClick={() => onAdd(path)}
            >
              <PlusIcon size={10} /> add
            </button>
          ))}
      </div>
    );
  }

  const members: [string, unknown][] = Array.isArray(value)
    ? value.map((item, index) => [String(index), item])
    : Object.entries(value);
  const count = Array.isArray(value) ? `[${members.length}]` : `{${members.length}}`;

  return (
    <div>
      <button
        type="button"
        className="flex w-full items-center gap-1 py-px text-left hover:bg-edge/40"
        style={indent(depth)}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <ChevronIcon open={open} />
        <span>
          {prefix}
          <span className="text-ink-faint">{count}</span>
        </span>
      </button>
      {open &&
        (members.length === 0 ? (
          <div className="py-px text-ink-faint" style={indent(depth + 1)}>
            {Array.isArray(value) ? "[]" : "{}"}
          </div>
        ) : (
          members.map(([key, member]) => (
            <JsonTree
              key={key}
              label={key}
              value={member}
              path={childPath(path, key)}
              depth={depth + 1}
              used={used}
              onAdd={onAdd}
            />
          ))
        ))}
    </div>
  );
}
