// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Measure, MeasureDraft } from "../api/types";
import { callsOf, handle, resetShell } from "../testing/fakeShell";
import { buttonNamed, click, render, settle, typeInto, type Rendered } from "../testing/render";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { useMeasures } from "../stores/measures";
import { MeasuresSection } from "./MeasuresSection";

const measure = (id: string, name: string, builtin: boolean): Measure => ({
  id,
  name,
  builtin,
  units: [{ unit: id === "temperature" ? "°C" : "x", min: 0, max: 100 }],
});

let view: Rendered;
const field = (placeholder: string, index = 0) =>
  view.container.querySelectorAll<HTMLInputElement>(`input[placeholder="${placeholder}"]`)[index];
const text = () => view.container.textContent ?? "";
const rowOf = (name: string) =>
  [...view.container.querySelectorAll("li")].find((li) => li.textContent?.includes(name))!;

// The document has no layout here: what matters is which text was asked to scroll into view, and when.
let scrolledIntoView: string[];
beforeEach(() => {
  scrolledIntoView = [];
  Element.prototype.scrollIntoView = function (this: Element) {
    scrolledIntoView.push(this.textContent ?? "");
  };
});
afterEach(() => delete (Element.prototype as Partial<Element>).scrollIntoView);

beforeEach(async () => {
  resetShell();
  useMeasures.setState({
    measures: [measure("flow", "Flow", false), measure("temperature", "Temperature", true)],
    error: null,
    initialized: true,
  });
  view = await render(<MeasuresSection />);
});

afterEach(() => view.unmount());

describe("measures section", () => {
  it("lists standard measures first with their badge and unit chips; only custom ones offer Delete", () => {
    const rows = [...view.container.querySelectorAll("li")];
    expect(rows.map((row) => row.textContent)).toEqual(["Temperaturestandard°C(0…100)Edit", "Flowx(0…100)EditDelete"]);
  });

  it("deletes a custom measure at once, and shows the core's refusal under the list", async () => {
    handle("delete_measure", () => Promise.reject({ Other: "measure flow is used by graph variables" }));
    await click(buttonNamed(rowOf("Flow"), "Delete"));
    await settle();
    expect(callsOf("delete_measure")).toEqual([{ id: "flow" }]);
    expect(view.container.querySelector("p.text-rose-400")?.textContent).toBe(
      "measure flow is used by graph variables",
    );
    expect(text()).toContain("Flow");
  });

  it("a new measure: blank unit rows save nothing; a refusal keeps the editor open; success closes it and clears the error", async () => {
    await click(buttonNamed(view.container, "+ Add"));
    expect(buttonNamed(view.container, "Remove unit")?.disabled).toBe(true);
    await typeInto(field("Measure name"), "Speed");
    await typeInto(field("e.g. °C"), "   ");
    await click(buttonNamed(view.container, "Save"));
    await settle();
    expect(callsOf("create_measure")).toEqual([]);

    handle("create_measure", () => Promise.reject({ Other: "measure units must be unique" }));
    await click(buttonNamed(view.container, "+ Add unit"));
    await typeInto(field("e.g. °C", 0), "m/s");
    await typeInto(field("auto", 0), " 5 ");
    await typeInto(field("auto", 1), "abc");
    await typeInto(field("e.g. °C", 1), "m/s");
    await click(buttonNamed(view.container, "Save"));
    await settle();
    expect((callsOf("create_measure")[0].draft as MeasureDraft).units).toEqual([
      { unit: "m/s", min: 5, max: null },
      { unit: "m/s", min: null, max: null },
    ]);
    expect(text()).toContain("measure units must be unique");
    expect(field("Measure name").value).toBe("Speed");

    handle("create_measure", ({ draft }) => ({ id: "speed", builtin: false, ...(draft as MeasureDraft) }));
    await click(view.container.querySelectorAll('button[aria-label="Remove unit"]')[1]);
    await click(buttonNamed(view.container, "Save"));
    await settle();
    expect(field("Measure name")).toBeUndefined();
    expect(text()).not.toContain("unique");
    expect([...view.container.querySelectorAll("li")].map((row) => row.firstElementChild?.textContent)).toEqual([
      "Temperaturestandard°C(0…100)",
      "Flowx(0…100)",
      "Speedm/s(5…auto)",
    ]);
  });

  it("editing a standard measure keeps it standard", async () => {
    handle("update_measure", ({ measure: sent }) => sent);
    await click(buttonNamed(rowOf("Temperature"), "Edit"));
    expect(field("Measure name").value).toBe("Temperature");
    await typeInto(field("auto", 1), "120");
    await click(buttonNamed(view.container, "Save"));
    await settle();
    expect(callsOf("update_measure")).toEqual([
      { measure: { id: "temperature", name: "Temperature", builtin: true, units: [{ unit: "°C", min: 0, max: 120 }] } },
    ]);
    expect(text()).toContain("°C(0…120)");
  });

  // The reason stands under the list, which the standard measures alone make longer than the dialog.
  it.each([
    {
      refused: "a new measure without a name",
      command: "create_measure",
      reason: "measure name must not be empty",
      prepare: async () => {
        await click(buttonNamed(view.container, "+ Add"));
        await typeInto(field("e.g. °C"), "Nm");
      },
      press: () => click(buttonNamed(view.container, "Save")),
    },
    {
      refused: "an edit with a min above the max",
      command: "update_measure",
      reason: "unit max must be greater than unit min",
      prepare: async () => {
        await click(buttonNamed(rowOf("Temperature"), "Edit"));
        await typeInto(field("auto", 0), "200");
      },
      press: () => click(buttonNamed(view.container, "Save")),
    },
    {
      refused: "deleting a measure in use",
      command: "delete_measure",
      reason: "measure flow is used by graph variables",
      prepare: async () => {},
      press: () => click(buttonNamed(rowOf("Flow"), "Delete")),
    },
  ])("$refused: each refusal scrolls its reason into view, the same text again too", async (step) => {
    handle(step.command, () => Promise.reject({ Other: step.reason }));
    await step.prepare();
    await step.press();
    await settle();
    expect(scrolledIntoView).toEqual([step.reason]);
    await step.press();
    await settle();
    expect(scrolledIntoView).toEqual([step.reason, step.reason]);
  });
});
