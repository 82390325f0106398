import type { MouseEvent } from "react";

/**
 * A click handler that ignores the later clicks of a double click. For buttons that remove
 * their row: by the second click the next row may have moved up under the pointer.
 */
export const firstClickOnly =
  (action: () => void) =>
  (event: MouseEvent): void => {
    if (event.detail <= 1) action();
  };
