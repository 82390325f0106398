import type { Point } from "../api/types";

/**
 * The recorded points of one variable key, oldest first, holding at most
 * `capacity` points. Appending is constant time in amortised terms: dropped
 * points are skipped by an offset and compacted away once per `capacity`
 * appends, so a full recording is never shifted or copied per batch.
 */
export class RecordedPoints {
  private items: Point[];
  private head = 0;
  private appended: number;

  constructor(
    readonly capacity: number,
    points: Point[] = [],
  ) {
    this.items = points;
    this.appended = points.length;
  }

  get length(): number {
    return this.items.length - this.head;
  }

  /** How many points were ever appended, the starting ones included: the index after the newest. */
  get end(): number {
    return this.appended;
  }

  /** The index of the oldest point still held, counted like `end`. */
  get start(): number {
    return this.appended - this.length;
  }

  /** The points from index `from` (counted like `end`) to the newest. */
  pointsFrom(from: number): Point[] {
    return this.items.slice(this.head + Math.max(0, from - this.start));
  }

  push(point: Point): void {
    this.appended += 1;
    this.items.push(point);
    if (this.length > this.capacity) this.head = this.items.length - this.capacity;
    if (this.head >= this.capacity) {
      this.items = this.items.slice(this.head);
      this.head = 0;
    }
  }

  at(index: number): Point | undefined {
    return index >= 0 && index < this.length ? this.items[this.head + index] : undefined;
  }

  /** A fresh array of the points, oldest first. */
  toArray(): Point[] {
    return this.items.slice(this.head);
  }

  /** The points whose value is a number, oldest first. */
  finitePoints(): Point[] {
    const points: Point[] = [];
    for (let i = this.head; i < this.items.length; i++) {
      if (this.items[i][1] !== null) points.push(this.items[i]);
    }
    return points;
  }
}
