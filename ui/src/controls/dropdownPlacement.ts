// Where an opened dropdown list goes. It is placed once, from one measurement of its
// button, and closes rather than follow the button when something moves it.

const rowHeight = 24;
const listPadding = 10;
// The box itself stops at 224 px and scrolls; a little more is reserved for placement.
const estimatedMaxHeight = 234;

export interface ListPlacement {
  top: number;
  left: number;
  width: number;
}

type ButtonRect = Pick<DOMRect, "top" | "bottom" | "left" | "width">;

/** Below the button when the estimated list fits above the viewport's bottom, else above it. */
export function placeList(button: ButtonRect, optionCount: number, viewportHeight: number): ListPlacement {
  const height = Math.min(rowHeight * optionCount + listPadding, estimatedMaxHeight);
  const top = button.bottom + height + 8 > viewportHeight ? button.top - height - 4 : button.bottom + 4;
  return { top, left: button.left, width: button.width };
}

/** Scroll offset that brings a row into view with the least movement. */
export function scrollToShow(row: { top: number; height: number }, view: { scrollTop: number; height: number }): number {
  if (row.top < view.scrollTop) return row.top;
  if (row.top + row.height > view.scrollTop + view.height) return row.top + row.height - view.height;
  return view.scrollTop;
}
