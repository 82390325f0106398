// Renders a component into a detached document for a test, and types into fields as a user does.
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface Rendered {
  container: HTMLDivElement;
  rerender(node: ReactNode): void;
  unmount(): void;
}

export async function render(node: ReactNode): Promise<Rendered> {
  const container = document.createElement("div");
  document.body.append(container);
  const root: Root = createRoot(container);
  await act(async () => root.render(node));
  return {
    container,
    rerender: (next) => root.render(next),
    unmount: () => {
      act(() => root.unmount());
      container.remove();
    },
  };
}

/** Sets a field's text the way typing does, so React sees the change. */
export async function typeInto(field: HTMLInputElement, text: string): Promise<void> {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** Types into a field that saves when it is left, and leaves it. */
export async function enterInto(field: HTMLInputElement, text: string): Promise<void> {
  await act(async () => field.focus());
  await typeInto(field, text);
  await act(async () => field.blur());
}

export const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

export async function click(element: Element | null): Promise<void> {
  if (!element) throw new Error("nothing to click");
  await act(async () => (element as HTMLElement).click());
}

/** The first button whose text or accessible label is `name`. */
export function buttonNamed(container: Element, name: string): HTMLButtonElement | null {
  return (
    [...container.querySelectorAll("button")].find(
      (button) => button.getAttribute("aria-label") === name || button.textContent?.trim() === name,
    ) ?? null
  );
}

/** The input of a connector field by the name its label starts with. */
export function labeledInput(container: ParentNode, name: string): HTMLInputElement {
  return [...container.querySelectorAll("label")]
    .find((label) => label.firstElementChild?.textContent === name)!
    .querySelector("input")!;
}
