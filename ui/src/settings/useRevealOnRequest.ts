import { useCallback, useLayoutEffect, useRef, useState } from "react";

/**
 * A ref for an element and `reveal`, which scrolls that element into view once it is drawn.
 * Every call scrolls again, even when nothing on the page changed: the user may have
 * scrolled away since, and looks for it again.
 */
export function useRevealOnRequest<Target extends HTMLElement>() {
  const ref = useRef<Target>(null);
  const [requests, setRequests] = useState(0);
  useLayoutEffect(() => {
    // "nearest" moves the scrollers no further than needed, so as much as can stays where it was.
    if (requests > 0) ref.current?.scrollIntoView({ block: "nearest" });
  }, [requests]);
  const reveal = useCallback(() => setRequests((count) => count + 1), []);
  return { ref, reveal };
}
