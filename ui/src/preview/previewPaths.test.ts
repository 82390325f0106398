import { describe, expect, it } from "vitest";
import type { TcpPreviewLine, TcpVariableSpec } from "../api/types";
import { maxPreviewLines, newestTelegram, pathSlug, previewVariable, withLine } from "./previewPaths";

const tcpVariable = (id: string): TcpVariableSpec => ({ id, name: id, color: "#000000", jsonPath: id });
const line = (n: number, text = `{"n":${n}}`, validJson = true): TcpPreviewLine => ({ ts: n, text, validJson });

describe("a variable from a JSON path", () => {
  it.each([
    ["motor.speed", [], "motor-speed", "speed"],
    ["motor.speed", ["motor-speed"], "motor-speed-2", "speed"],
    ["motor.speed", ["motor-speed", "motor-speed-2"], "motor-speed-3", "speed"],
    ["axis.0.pos", [], "axis-0-pos", "pos"],
    ["temp", [], "temp", "temp"],
    ["Ünits..Drive_A", [], "nits-Drive-A", "Drive_A"],
    ["..", [], "var", ""],
    ["ümlaut", ["var"], "mlaut", "ümlaut"],
    ["--", ["var"], "var-2", "--"],
  ])("%s with %j taken gives id %s and name %s", (path, taken, id, name) => {
    expect(previewVariable(path, taken.map(tcpVariable))).toEqual({
      id,
      name,
      measureId: null,
      color: "#38bdf8",
      jsonPath: path,
    });
  });

  it("keeps letter case in the slug", () => {
    expect(pathSlug("Motor.Speed")).toBe("Motor-Speed");
  });
});

describe("captured lines", () => {
  it("keeps the newest 300, oldest first, when 400 arrive", () => {
    let lines: TcpPreviewLine[] = [];
    for (let n = 1; n <= 400; n += 1) lines = withLine(lines, line(n));
    expect(lines).toHaveLength(maxPreviewLines);
    expect([lines[0].ts, lines.at(-1)!.ts]).toEqual([101, 400]);
  });

  it.each([
    ["no lines", [], undefined],
    ["only invalid lines", [line(1, "nope", false)], undefined],
    ["the newest valid line wins over older ones", [line(1), line(2), line(3, "garbage", false)], { value: { n: 2 } }],
    ["a valid-marked line that does not parse gives none", [line(1), line(2, "{bad", true)], undefined],
    ["a bare number", [line(1, "42")], { value: 42 }],
  ])("newest telegram: %s", (_, lines, expected) => {
    expect(newestTelegram(lines)).toEqual(expected);
  });
});
