// Which traces stream, as one map compared key by key: a batch changes a
// session's buffers but no live flag, so it does not redraw the tree.
import { useShallow } from "zustand/react/shallow";
import { useSessions, type SessionsState } from "../stores/sessions";

export type LiveFlags = Record<string, boolean>;

export function liveFlagsOf(state: Pick<SessionsState, "sessions">): LiveFlags {
  const flags: LiveFlags = {};
  for (const [traceId, session] of Object.entries(state.sessions)) flags[traceId] = session.live;
  return flags;
}

export const useLiveFlags = (): LiveFlags => useSessions(useShallow(liveFlagsOf));
