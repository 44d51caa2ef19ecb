// Canvases kept by a key and shared by everything that shows them, forgetting the least
// recently used beyond a budget of pixels.

export class PictureCache<T> {
  private readonly kept = new Map<string, T>();
  private pixels = 0;

  /** `pixelsOf` tells how many pixels an entry holds. */
  constructor(
    private readonly budget: number,
    private readonly pixelsOf: (entry: T) => number,
  ) {}

  has(key: string): boolean {
    return this.kept.has(key);
  }

  /** The entry of `key`, now the most recently used; undefined when none is kept. */
  get(key: string): T | undefined {
    const entry = this.kept.get(key);
    if (entry !== undefined) {
      this.kept.delete(key);
      this.kept.set(key, entry);
    }
    return entry;
  }

  /** Keeps `entry` under `key` (not already kept), then forgets the oldest beyond the budget. */
  put(key: string, entry: T): void {
    this.kept.set(key, entry);
    this.pixels += this.pixelsOf(entry);
    for (const [old, picture] of this.kept) {
      if (this.pixels <= this.budget || old === key) break;
      this.kept.delete(old);
      this.pixels -= this.pixelsOf(picture);
    }
  }

  clear(): void {
    this.kept.clear();
    this.pixels = 0;
  }
}
