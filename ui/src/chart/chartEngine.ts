// The live chart's engine: redraws one ECharts instance when told what to draw,
// and turns the user's zooms, clicks and pointer moves over it into requests.
import type { ChartColors, ChartInputs } from "./chartOption";
import { currentZoomWindow, Painted } from "./chartRedraw";
import type { ChartInstance } from "./echarts";
import { gridIndexAt } from "./layout";

/** What the engine asks of the page around it. */
export interface ChartUser {
  /** Whether the user measures: a click places a cursor, and the pointer over the grids is a crosshair. */
  measuring(): boolean;
  /** The user zoomed, or asked for a jump: the chart stops following the newest data. */
  stopFollowing(): void;
  /** A click in measure mode, at this time in whole milliseconds. */
  measuredAt(time: number): void;
}

/** A request to centre the shown window on `ts`; `n` tells one request from the next. */
export interface Jump {
  ts: number;
  n: number;
}

type Unwire = () => void;

/** Where a press or release of a mouse button happened on the chart. */
interface PointerSpot {
  offsetX: number;
  offsetY: number;
  which: number;
}

const primaryButton = 1;
// Press and release further apart than this, in pixels, are a drag of the zoom, as ECharts counts it.
const clickSlop = 4;

export class ChartEngine {
  private readonly painted = new Painted();
  private readonly unwire: Unwire[];
  private inputs: ChartInputs | null = null;
  private colors: ChartColors | null = null;
  private ownZoom = false;
  private lastJump = 0;
  private pendingFrame: number | null = null;
  private pendingPaint: number | null = null;
  private disposed = false;

  constructor(
    private readonly chart: ChartInstance,
    private readonly element: HTMLElement,
    private readonly user: ChartUser,
  ) {
    // ECharts raises "datazoom" inside its own update, where no setOption may run.
    this.watchZoom();
    this.unwire = [this.measureClicks(), this.gridPointer()];
  }

  /**
   * Draws these inputs: while a trace streams, batches may come faster than
   * frames, so each asks for the next frame, which draws once with whatever is
   * newest by then. Other changes (a cursor, a restored recording) are drawn at
   * once, unless the chart's element changed size with them (the find list
   * opened above it): then the page paints first and the chart fits itself
   * right after, since redrawing every series at a new size takes far longer
   * than the rest of the page.
   */
  show(inputs: ChartInputs, colors: ChartColors): void {
    this.inputs = inputs;
    this.colors = colors;
    if (inputs.live) this.inNextFrame();
    else this.now();
  }

  /** Centres the shown window on the jump's time, keeping its span; a jump is taken once. */
  jump({ ts, n }: Jump): void {
    if (n === this.lastJump) return;
    this.lastJump = n;
    this.user.stopFollowing();
    const shown = currentZoomWindow(this.chart);
    if (!shown) return;
    const half = (shown.to - shown.from) / 2;
    this.ownZoom = true;
    this.chart.dispatchAction({ type: "dataZoom", startValue: ts - half, endValue: ts + half });
  }

  dispose(): void {
    this.disposed = true;
    for (const unwire of this.unwire) unwire();
    if (this.pendingFrame !== null) cancelAnimationFrame(this.pendingFrame);
    if (this.pendingPaint !== null) cancelAnimationFrame(this.pendingPaint);
    this.pendingFrame = this.pendingPaint = null;
    this.chart.dispose();
  }

  private draw(): void {
    const { inputs, colors } = this;
    if (!inputs || !colors || this.disposed) return;
    if (this.painted.redraw(this.chart, this.element, inputs, colors)) this.inNextFrame();
  }

  private now(): void {
    if (this.painted.resizedSinceDrawn(this.element)) this.afterPaint();
    else this.draw();
  }

  private inNextFrame(): void {
    if (this.pendingFrame !== null) return;
    this.pendingFrame = requestAnimationFrame(() => {
      this.pendingFrame = null;
      this.now();
    });
  }

  // A task queued from a frame callback runs once that frame is painted.
  private afterPaint(): void {
    if (this.pendingPaint !== null) return;
    this.pendingPaint = requestAnimationFrame(() => {
      this.pendingPaint = null;
      setTimeout(() => this.draw(), 0);
    });
  }

  /** Turns every user zoom into "stop following"; the chart's own zoom actions are marked beforehand. */
  private watchZoom(): void {
    this.chart.on("datazoom", () => {
      const own = this.ownZoom;
      this.ownZoom = false;
      if (!own) this.user.stopFollowing();
      // The new range needs its own thinning.
      this.inNextFrame();
    });
  }

  /**
   * Over the grids the pointer is the crosshair in measure mode and the default one
   * otherwise. ECharts sets its own cursor (the zoom's "grab") while it handles each
   * move, so ours is set once that handling is over.
   */
  private gridPointer(): Unwire {
    const { chart, painted } = this;
    const onMove = (event: { offsetY: number }) => {
      const { layout } = painted;
      if (!layout || gridIndexAt(event.offsetY, layout) === null) return;
      const measuring = this.user.measuring();
      queueMicrotask(() => chart.isDisposed() || chart.getZr().setCursorStyle(measuring ? "crosshair" : "default"));
    };
    const surface = chart.getZr();
    surface.on("mousemove", onMove);
    return () => surface.off("mousemove", onMove);
  }

  /**
   * In measure mode a click places the nearer reference cursor at the clicked time. The click
   * is read from its press and release: ECharts drops a click whose press and release found
   * different drawn elements under the pointer, and a live redraw between the two replaces them.
   */
  private measureClicks(): Unwire {
    let pressedAt: PointerSpot | null = null;
    const onDown = (event: PointerSpot) => {
      pressedAt = event.which === primaryButton ? event : null;
    };
    const onUp = (event: PointerSpot) => {
      const pressed = pressedAt;
      pressedAt = null;
      if (pressed && Math.hypot(event.offsetX - pressed.offsetX, event.offsetY - pressed.offsetY) <= clickSlop)
        this.measureAt(event);
    };
    const surface = this.chart.getZr();
    surface.on("mousedown", onDown);
    surface.on("mouseup", onUp);
    return () => {
      surface.off("mousedown", onDown);
      surface.off("mouseup", onUp);
    };
  }

  private measureAt({ offsetX, offsetY }: PointerSpot): void {
    const { layout } = this.painted;
    if (!layout || !this.user.measuring()) return;
    const gridIndex = gridIndexAt(offsetY, layout);
    if (gridIndex === null) return;
    const [time] = this.chart.convertFromPixel({ gridIndex }, [offsetX, offsetY]);
    if (Number.isFinite(time)) this.user.measuredAt(Math.round(time));
  }
}
