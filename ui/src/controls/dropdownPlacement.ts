// Where an opened dropdown list goes. It is placed once, from one measurement of its
// button, and closes rather than follow the button when something moves it.

const rowHeight = 24;
const listPadding = 10;
// The box itself stops at 224 px and scrolls; a little more is reserved for placement.
const estimatedMaxHeight = 234;
// Room kept between the list and the viewport's edges.
const edgeMargin = 8;

/**
 * The list starts at the button's left edge and is at least as wide as the button; it grows
 * to its longest option, but not past the viewport's right edge.
 */
export interface ListPlacement {
  top: number;
  left: number;
  minWidth: number;
  maxWidth: number;
}

type ButtonRect = Pick<DOMRect, "top" | "bottom" | "left" | "width">;

/** Below the button when the estimated list fits above the viewport's bottom, else above it. */
export function placeList(
  button: ButtonRect,
  optionCount: number,
  viewport: { width: number; height: number },
): ListPlacement {
  const height = Math.min(rowHeight * optionCount + listPadding, estimatedMaxHeight);
  const top = button.bottom + height + edgeMargin > viewport.height ? button.top - height - 4 : button.bottom + 4;
  const maxWidth = Math.max(button.width, viewport.width - button.left - edgeMargin);
  return { top, left: button.left, minWidth: button.width, maxWidth };
}

/** Scroll offset that brings a row into view with the least movement. */
export function scrollToShow(
  row: { top: number; height: number },
  view: { scrollTop: number; height: number },
): number {
  if (row.top < view.scrollTop) return row.top;
  if (row.top + row.height > view.scrollTop + view.height) return row.top + row.height - view.height;
  return view.scrollTop;
}
