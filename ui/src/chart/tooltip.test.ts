import { describe, expect, test } from "vitest";
import { formatClock } from "../lib/format";
import { tooltipText } from "./tooltip";

describe("tooltipText", () => {
  const at = 1_700_000_000_123;

  test("shows the time once for the series of every grid, values to 6 significant digits", () => {
    const text = tooltipText([
      {
        seriesName: "Temperature (°C)",
        marker: "<i></i>",
        value: new Float64Array([at, 56.26065191731709]),
        axisValue: at,
      },
      { seriesName: "Flow", marker: "<i></i>", value: [at, 12], axisValue: at },
    ]);
    expect(text).toBe(`${formatClock(at)}<br/><i></i>Temperature (°C): <b>56.2607</b><br/><i></i>Flow: <b>12</b>`);
  });

  test("a gap reads as a dash and a user's name is not taken as markup", () => {
    const text = tooltipText([{ seriesName: "<img src=x onerror=alert(1)>", value: [at, Number.NaN], axisValue: at }]);
    expect(text).toBe(`${formatClock(at)}<br/>&lt;img src=x onerror=alert(1)&gt;: <b>—</b>`);
  });

  test("nothing under the pointer gives an empty tooltip", () => {
    expect(tooltipText([])).toBe("");
  });
});
