// One hour of 8 signals at 20 ms through appendBatch (180,000 batches), with
// the usual 60 s window. The recording reaches its 100,000-point cap after
// about 33 minutes; the time per batch after that shows whether appending
// stays constant at the cap.
import { bench } from "vitest";
import type { DataBatch, VariableMeta } from "../api/types";
import { useSessions } from "./sessions";

const signals = 8;
const rateMs = 20;
const batches = (60 * 60 * 1000) / rateMs;
const variables: VariableMeta[] = Array.from({ length: signals }, (_, i) => ({
  id: `signal_${i}`,
  name: `Signal ${i}`,
  measureId: null,
  color: "#38bdf8",
}));

function batchAt(index: number): DataBatch {
  const timestamp = 1_700_000_000_000 + index * rateMs;
  return { timestamp, samples: variables.map(({ id }, i) => ({ variableId: id, value: Math.sin(index / 50 + i) })) };
}

function streamOneHour(): void {
  const { setSession, appendBatch } = useSessions.getState();
  setSession("bench", variables, rateMs, 60);
  const phaseEnds = [batches / 6, batches / 2, batches];
  const phaseTimes: number[] = [];
  let index = 0;
  const start = performance.now();
  for (const end of phaseEnds) {
    const phaseStart = performance.now();
    for (; index < end; index++) appendBatch("bench", batchAt(index));
    phaseTimes.push((performance.now() - phaseStart) / (end - (phaseEnds[phaseTimes.length - 1] ?? 0)));
  }
  const total = performance.now() - start;
  const recorded = useSessions.getState().sessions.bench.retained.signal_0.length;
  console.log(
    `appendBatch: ${batches} batches of ${signals} signals in ${total.toFixed(0)} ms, ` +
      `${((total / batches) * 1000).toFixed(2)} us per batch; per batch in the first 10 min ` +
      `${(phaseTimes[0] * 1000).toFixed(2)} us, 10-30 min ${(phaseTimes[1] * 1000).toFixed(2)} us, ` +
      `30-60 min (at the cap) ${(phaseTimes[2] * 1000).toFixed(2)} us; recorded points per key ${recorded}`,
  );
  useSessions.getState().dropSession("bench");
}

bench("one hour of 8 signals at 20 ms", streamOneHour, { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 });
