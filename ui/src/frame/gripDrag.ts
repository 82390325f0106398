// One resize of the window through the page's grip. The window is resizable only for
// the length of a drag, so the window manager never resizes it on its own.

export interface WindowSizing {
  isMaximized(): Promise<boolean>;
  unmaximize(): Promise<void>;
  setResizable(on: boolean): Promise<void>;
  innerSize(): Promise<{ width: number; height: number }>;
  setSize(width: number, height: number): Promise<void>;
}

export const minimumWindowSize = { width: 1100, height: 640 };
// A maximised window is restored first; the window manager needs a moment before its
// restored size can be read.
export const unmaximizeSettleMs = 200;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class GripDrag {
  private startSize: { width: number; height: number } | null = null;
  private preparing = false;
  private ended = false;
  private madeResizable = false;

  /** `ratio` is the device pixel ratio at the press; `press` its client position in CSS pixels. */
  constructor(
    private readonly window: WindowSizing,
    private readonly ratio: number,
    private readonly press: { x: number; y: number },
    private readonly onEnd: () => void,
  ) {}

  get isEnded(): boolean {
    return this.ended;
  }

  /** The first move prepares the window; moves during the preparation are dropped. */
  move(x: number, y: number): void {
    if (this.ended) return;
    if (this.startSize) this.apply(x, y);
    else if (!this.preparing) {
      this.preparing = true;
      void this.prepare(x, y);
    }
  }

  end(): void {
    if (this.ended) return;
    this.ended = true;
    this.onEnd();
    if (this.madeResizable) this.window.setResizable(false).catch(() => {});
  }

  private async prepare(x: number, y: number): Promise<void> {
    try {
      if (await this.window.isMaximized()) {
        await this.window.unmaximize();
        await sleep(unmaximizeSettleMs);
        if (this.ended) return;
      }
      this.madeResizable = true;
      await this.window.setResizable(true);
      if (this.ended) return;
      const size = await this.window.innerSize();
      if (this.ended) return;
      this.startSize = size;
      this.apply(x, y);
    } catch {
      this.end();
    }
  }

  // Sizes are physical pixels; the pointer moves in CSS pixels.
  private apply(x: number, y: number): void {
    const start = this.startSize!;
    const width = Math.max(
      minimumWindowSize.width * this.ratio,
      Math.round(start.width + (x - this.press.x) * this.ratio),
    );
    const height = Math.max(
      minimumWindowSize.height * this.ratio,
      Math.round(start.height + (y - this.press.y) * this.ratio),
    );
    this.window.setSize(width, height).catch(() => {});
  }
}
