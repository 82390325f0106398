import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import { createPortal } from "react-dom";
import { mergeClasses } from "../lib/classNames";
import { placeList, scrollToShow, type ListPlacement } from "./dropdownPlacement";
import { CheckIcon } from "./icons";

export interface DropdownOption<T> {
  value: T;
  label: string;
}

export interface DropdownProps<T> {
  value: T;
  onValue: (value: T) => void;
  options: DropdownOption<T>[];
  disabled?: boolean;
  className?: string;
  title?: string;
}

interface OpenState {
  placement: ListPlacement;
  openedAt: number;
}

// A scroll or resize right after opening comes from the opening itself (focus, layout);
// only later ones mean the button has moved.
const settleMs = 250;

/** A single-choice list drawn by the page, so it matches the page and can leave a dialog's bounds. */
export function Dropdown<T>({ value, onValue, options, disabled = false, className = "", title }: DropdownProps<T>) {
  const buttonRef = useRef<HTMLButtonElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState<OpenState | null>(null);
  const [highlight, setHighlight] = useState(0);
  const selectedIndex = options.findIndex((option) => option.value === value);

  const openList = () => {
    const button = buttonRef.current;
    if (!button) return;
    const placement = placeList(button.getBoundingClientRect(), options.length, {
      width: window.innerWidth,
      height: window.innerHeight,
    });
    setHighlight(Math.max(selectedIndex, 0));
    setOpen({ placement, openedAt: performance.now() });
  };
  const close = () => setOpen(null);
  const choose = (index: number) => {
    const option = options[index];
    close();
    if (option) onValue(option.value);
  };

  useDismissal(open, buttonRef, listRef, close);

  useLayoutEffect(() => {
    const list = listRef.current;
    const row = list?.children[highlight] as HTMLElement | undefined;
    if (!list || !row) return;
    list.scrollTop = scrollToShow(
      { top: row.offsetTop, height: row.offsetHeight },
      { scrollTop: list.scrollTop, height: list.clientHeight },
    );
  }, [open, highlight]);

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    const key = event.key;
    if (!open) {
      if (disabled || !(key === "Enter" || key === " " || key === "ArrowDown")) return;
      event.preventDefault();
      openList();
      return;
    }
    if (key === "ArrowDown") setHighlight((index) => Math.min(index + 1, options.length - 1));
    else if (key === "ArrowUp") setHighlight((index) => Math.max(index - 1, 0));
    else if (key === "Enter" || key === " ") choose(highlight);
    else if (key === "Escape") close();
    else return;
    event.preventDefault();
  };

  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className={mergeClasses("select truncate text-left", className)}
        title={title}
        disabled={disabled}
        onClick={() => (open ? close() : openList())}
        onKeyDown={onKeyDown}
        // A space's click comes on release; the key was already handled on press.
        onKeyUp={(event) => event.key === " " && event.preventDefault()}
      >
        {options[selectedIndex]?.label ?? ""}
      </button>
      {open &&
        createPortal(
          <div
            ref={listRef}
            role="listbox"
            className="fixed z-[60] max-h-56 w-max overflow-y-auto rounded-[6px] border border-edge-strong bg-panel py-1 shadow-xl shadow-black/60"
            style={open.placement}
          >
            {options.map((option, index) => (
              <div
                key={index}
                role="option"
                aria-selected={index === selectedIndex}
                className={mergeClasses(
                  "flex h-6 cursor-default items-center gap-2 px-2.5 text-xs text-ink-soft",
                  index === highlight && "bg-edge text-ink-bright",
                )}
                onMouseMove={() => index !== highlight && setHighlight(index)}
                onMouseDown={(event) => event.preventDefault()}
                onClick={() => choose(index)}
              >
                <span className="min-w-0 flex-1 truncate">{option.label}</span>
                {index === selectedIndex && <CheckIcon size={12} className="shrink-0 text-brand-soft" />}
              </div>
            ))}
          </div>,
          document.body,
        )}
    </>
  );
}

/** The page-wide listeners that close an open list; they exist only while it is open. */
function useDismissal(
  open: OpenState | null,
  buttonRef: RefObject<HTMLButtonElement | null>,
  listRef: RefObject<HTMLDivElement | null>,
  close: () => void,
) {
  const closeRef = useRef(close);
  closeRef.current = close;

  useEffect(() => {
    if (!open) return;
    const isInside = (target: EventTarget | null) =>
      target instanceof Node && (buttonRef.current?.contains(target) || listRef.current?.contains(target));
    const settled = () => performance.now() - open.openedAt >= settleMs;

    const onPress = (event: MouseEvent) => !isInside(event.target) && closeRef.current();
    const onKey = (event: globalThis.KeyboardEvent) => event.key === "Escape" && closeRef.current();
    const onScroll = (event: Event) => {
      const target = event.target;
      const movesButton = target instanceof Node && buttonRef.current !== null && target.contains(buttonRef.current);
      const inList = target instanceof Node && listRef.current?.contains(target);
      if (movesButton && !inList && settled()) closeRef.current();
    };
    const onResize = () => settled() && closeRef.current();

    document.addEventListener("mousedown", onPress, true);
    document.addEventListener("keydown", onKey);
    window.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", onResize);
    return () => {
      document.removeEventListener("mousedown", onPress, true);
      document.removeEventListener("keydown", onKey);
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", onResize);
    };
  }, [open, buttonRef, listRef]);
}
