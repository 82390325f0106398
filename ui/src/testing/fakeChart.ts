// ECharts needs a canvas, which the test document lacks; this stand-in keeps
// what the chart asks of it, and raises "datazoom" synchronously as ECharts does.
// `element` is the chart element's size as the layout has it now.
import type { ChartInstance } from "../chart/echarts";

type SurfaceHandler = (event: { offsetX: number; offsetY: number; which: number }) => void;

const element = { width: 1000, height: 600 };
const chart = {
  options: [] as { option: Record<string, unknown>; opts: unknown }[],
  size: { width: 0, height: 0 },
  resizes: 0,
  handlers: new Map<string, (event?: unknown) => void>(),
  surfaceHandlers: new Map<string, Set<SurfaceHandler>>(),
  cursor: "",
  dispatched: [] as Record<string, unknown>[],
  zoomWindow: undefined as [number, number] | undefined,
  disposed: false,
  setOption(option: Record<string, unknown>, opts: unknown) {
    this.options.push({ option, opts });
  },
  on(event: string, handler: (event?: unknown) => void) {
    this.handlers.set(event, handler);
  },
  getZr() {
    const handlers = (name: string) =>
      chart.surfaceHandlers.get(name) ?? chart.surfaceHandlers.set(name, new Set()).get(name)!;
    return {
      on: (name: string, handler: SurfaceHandler) => handlers(name).add(handler),
      off: (name: string, handler: SurfaceHandler) => handlers(name).delete(handler),
      setCursorStyle: (cursor: string) => void (chart.cursor = cursor),
    };
  },
  convertFromPixel(finder: { gridIndex: number }, [x]: number[]) {
    return [x * 10 + 0.4 + finder.gridIndex * 100_000, 0];
  },
  dispatchAction(action: Record<string, unknown>) {
    this.dispatched.push(action);
    this.handlers.get("datazoom")?.();
  },
  // Like ECharts, no model until the first setOption.
  getModel() {
    if (this.options.length === 0) return undefined;
    return { getComponent: () => ({ getValueRange: () => chart.zoomWindow }) };
  },
  getWidth() {
    return this.size.width;
  },
  getHeight() {
    return this.size.height;
  },
  resize() {
    this.size = { ...element };
    this.resizes += 1;
  },
  dispose() {
    this.disposed = true;
  },
  isDisposed() {
    return this.disposed;
  },
};

export const fake = {
  chart,
  element,
  /** The stand-in as the engine takes it. */
  instance: chart as unknown as ChartInstance,
  /** An element that measures as `element` says, for tests without a document. */
  measuredElement: {
    get clientWidth() {
      return element.width;
    },
    get clientHeight() {
      return element.height;
    },
  } as HTMLElement,
};

/** A new chart: nothing drawn, dispatched or handled yet, at an element of 1000 × 600. */
export function resetFakeChart(): void {
  Object.assign(chart, {
    options: [],
    dispatched: [],
    zoomWindow: undefined,
    disposed: false,
    cursor: "",
    size: { width: 0, height: 0 },
    resizes: 0,
  });
  Object.assign(element, { width: 1000, height: 600 });
  chart.handlers.clear();
  chart.surfaceHandlers.clear();
}

/** Raises a pointer event over the chart's surface, as ECharts hands it on. */
export const onSurface = (name: string, offsetX: number, offsetY: number, which = 1) =>
  chart.surfaceHandlers.get(name)?.forEach((handler) => handler({ offsetX, offsetY, which }));

/** A click on the chart's surface as ECharts reports it: a press and a release, here `moved` pixels apart. */
export function clickSurface(offsetX: number, offsetY: number, { moved = 0, which = 1 } = {}) {
  onSurface("mousedown", offsetX, offsetY, which);
  onSurface("mouseup", offsetX + moved, offsetY, which);
}

/** What the first series of the last option drew, as points. */
export function drawnPoints(): [number, number][] {
  const flat = (chart.options.at(-1)!.option as { series: { data: Float64Array }[] }).series[0].data;
  return Array.from({ length: flat.length / 2 }, (_, i) => [flat[2 * i], flat[2 * i + 1]]);
}
