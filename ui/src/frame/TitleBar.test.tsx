// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from "vitest";
import { buttonNamed, render, type Rendered } from "../testing/render";

vi.mock("../shell", () => import("../testing/fakeShell"));

import { TitleBar } from "./TitleBar";

let view: Rendered | null = null;

afterEach(() => {
  view?.unmount();
  view = null;
});

// The stylesheet orders utilities by its own rules, so a button that carries two text
// colours shows whichever comes last there, not the one its state asks for.
const classesOf = (button: HTMLButtonElement | null, prefix: string) =>
  [...(button?.classList ?? [])].filter((name) => name.startsWith(prefix));

describe("the title bar's buttons", () => {
  test.each([
    { sidebarVisible: true, label: "Hide sidebar", colour: "text-ink-bright" },
    { sidebarVisible: false, label: "Show sidebar", colour: "text-ink-faint" },
  ])(
    "the sidebar toggle carries only $colour while the sidebar is visible: $sidebarVisible",
    async ({ sidebarVisible, label, colour }) => {
      view = await render(
        <TitleBar
          onSettings={() => {}}
          updateAvailable={false}
          sidebarVisible={sidebarVisible}
          onToggleSidebar={() => {}}
        />,
      );
      expect(classesOf(buttonNamed(view.container, label), "text-")).toEqual([colour]);
    },
  );

  test("Close turns only rose on hover", async () => {
    view = await render(
      <TitleBar onSettings={() => {}} updateAvailable={false} sidebarVisible onToggleSidebar={() => {}} />,
    );
    expect(classesOf(buttonNamed(view.container, "Close"), "hover:bg-")).toEqual(["hover:bg-rose-600"]);
  });
});
