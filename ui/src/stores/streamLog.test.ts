import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DataEvent } from "../api/types";
import { formatLogEntry, maxLogEntries, useStreamLog } from "./streamLog";

beforeEach(() => useStreamLog.setState({ entries: {} }));
afterEach(() => vi.useRealTimers());

describe("formatLogEntry", () => {
  const variables = [{ id: "a", name: "Temp" }];
  it.each<[string, DataEvent, string]>([
    [
      "metadata",
      {
        event: "metadata",
        variables: [
          { id: "a", name: "A", measureId: null, color: "#fff" },
          { id: "b", name: "B", measureId: "m", color: "#000" },
        ],
      },
      "metadata \u2014 2 variables [a, b]",
    ],
    ["metadata without variables", { event: "metadata", variables: [] }, "metadata \u2014 0 variables []"],
    [
      "a batch names known samples and keeps unknown ids",
      {
        event: "batch",
        timestamp: 42,
        samples: [
          { variableId: "a", value: 1.5 },
          { variableId: "z", value: 2 },
        ],
      },
      "batch t=42 \u2014 Temp=1.500  z=2.000",
    ],
    [
      "a batch rounds to three decimals",
      { event: "batch", timestamp: 1, samples: [{ variableId: "a", value: -0.12345 }] },
      "batch t=1 \u2014 Temp=-0.123",
    ],
    ["an empty batch", { event: "batch", timestamp: 1, samples: [] }, "batch t=1 \u2014 "],
    ["stopped", { event: "stopped" }, "stopped"],
    ["error", { event: "error", message: "timed out" }, "error \u2014 timed out"],
  ])("%s", (_name, message, expected) => {
    expect(formatLogEntry(message, variables)).toBe(expected);
  });
});

describe("useStreamLog", () => {
  it("stamps each entry with the page's clock", () => {
    vi.useFakeTimers({ now: 123_456, toFake: ["Date"] });
    useStreamLog.getState().push("t", { event: "stopped" }, []);
    expect(useStreamLog.getState().entries.t).toEqual([{ ts: 123_456, text: "stopped" }]);
  });

  it("drops the oldest entry beyond the limit", () => {
    const { push } = useStreamLog.getState();
    for (let i = 0; i <= maxLogEntries; i++) push("t", { event: "error", message: String(i) }, []);
    const entries = useStreamLog.getState().entries.t;
    expect(entries).toHaveLength(maxLogEntries);
    expect(entries[0].text).toBe("error \u2014 1");
    expect(entries.at(-1)!.text).toBe(`error \u2014 ${maxLogEntries}`);
  });

  it("clear empties one trace's log only", () => {
    const { push, clear } = useStreamLog.getState();
    push("t1", { event: "stopped" }, []);
    push("t2", { event: "stopped" }, []);
    const other = useStreamLog.getState().entries.t2;
    clear("t1");
    expect(useStreamLog.getState().entries.t1).toEqual([]);
    expect(useStreamLog.getState().entries.t2).toBe(other);
  });
});
