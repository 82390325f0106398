import { useCallback, useState } from "react";
import type { Trace } from "../api/types";
import { Dropdown } from "../controls/Dropdown";
import { BroomIcon, SearchIcon } from "../controls/icons";
import { variableKey } from "../lib/variableKey";
import { useSessions, type FindOp, type FindResult } from "../stores/sessions";
import { findOps, formatEventValue, opSign, searchEvents } from "./findEvents";
import { FindResults } from "./FindResults";

const opOptions = findOps.map(({ op, sign }) => ({ value: op, label: sign }));

function summary(result: FindResult, trace: Trace): string {
  const name = trace.variables.find((variable) => variable.id === result.variableId)?.name ?? "?";
  const noun = result.total === 1 ? "event" : "events";
  return `${result.total} ${noun} · ${name} ${opSign(result.op)} ${formatEventValue(result.value)}`;
}

/** The find bar under the toolbar: one signal, a comparison and a value; the events it lists. */
export function FindPanel({ trace }: { trace: Trace }) {
  const [chosenId, setChosenId] = useState(() => trace.variables[0]?.id ?? "");
  const [op, setOp] = useState<FindOp>("gt");
  const [valueText, setValueText] = useState("");
  const [message, setMessage] = useState("");
  const result = useSessions((state) => state.sessions[trace.id]?.find ?? null);
  const traceId = trace.id;
  const onJump = useCallback((ts: number) => useSessions.getState().jumpTo(traceId, ts), [traceId]);

  if (trace.variables.length === 0) return null;
  const variable = trace.variables.find((candidate) => candidate.id === chosenId) ?? trace.variables[0];

  const search = () => {
    // The buffer as it is now, not as of the last render.
    const session = useSessions.getState().sessions[traceId];
    const outcome = searchEvents(variable.id, session?.buffers[variableKey(variable)], op, valueText);
    if ("result" in outcome) useSessions.getState().setFind(traceId, outcome.result);
    setMessage(outcome.message);
  };

  const signalOptions = trace.variables.map((candidate) => ({
    value: candidate.id,
    label: candidate.unit ? `${candidate.name} (${candidate.unit})` : candidate.name,
  }));

  return (
    <div className="border-b border-edge bg-panel px-4 py-2">
      <div className="flex flex-wrap items-center gap-2">
        <span className="text-[10px] font-semibold tracking-wider text-ink-faint uppercase">Find</span>
        <Dropdown
          value={variable.id}
          onValue={setChosenId}
          options={signalOptions}
          className="w-44"
          title="Signal to search"
        />
        <Dropdown value={op} onValue={setOp} options={opOptions} className="w-12" title="Comparison" />
        <input
          className="input w-28"
          placeholder="value"
          title="Comparison value"
          value={valueText}
          onChange={(event) => setValueText(event.target.value)}
          onKeyDown={(event) => event.key === "Enter" && search()}
        />
        <button
          type="button"
          className="btn-start"
          title="Find events where the signal satisfies the comparison"
          onClick={search}
        >
          <SearchIcon size={12} />
          Find
        </button>
        {result && (
          <button
            type="button"
            className="btn-ghost"
            title="Clear the find result (also removes the chart markers)"
            onClick={() => useSessions.getState().setFind(traceId, null)}
          >
            <BroomIcon size={12} />
            Clear
          </button>
        )}
        {message && <span className="text-xs text-rose-400">{message}</span>}
        {result && !message && <span className="text-xs text-ink-faint">{summary(result, trace)}</span>}
      </div>
      {result && (
        <div className="mt-1.5">
          {result.total === 0 ? (
            <div className="rounded border border-edge bg-surface/40 px-2 py-1.5 text-xs text-ink-faint">
              No events — the signal never satisfies the comparison.
            </div>
          ) : (
            <FindResults result={result} onJump={onJump} />
          )}
        </div>
      )}
    </div>
  );
}
