// What jsdom lacks and the components use: ResizeObserver and Element.animate (Svelte's
// transitions). Both are fakes that tests drive by hand.

type Rect = { x?: number; y?: number; width: number; height: number };

class FakeResizeObserver {
  static live = new Set<FakeResizeObserver>();
  readonly targets = new Set<Element>();
  constructor(private readonly callback: ResizeObserverCallback) {
    FakeResizeObserver.live.add(this);
  }
  observe(target: Element) {
    this.targets.add(target);
  }
  unobserve(target: Element) {
    this.targets.delete(target);
  }
  disconnect() {
    this.targets.clear();
    FakeResizeObserver.live.delete(this);
  }
  deliver(target: Element, rect: Rect) {
    const contentRect = { x: 0, y: 0, ...rect } as DOMRectReadOnly;
    this.callback([{ target, contentRect } as ResizeObserverEntry], this as unknown as ResizeObserver);
  }
}

/** Reports a new content rectangle of `target` to every observer that watches it. */
export function resizeElement(target: Element, rect: Rect): void {
  for (const observer of [...FakeResizeObserver.live]) if (observer.targets.has(target)) observer.deliver(target, rect);
}

/** How many observers watch `target`. */
export function observersOf(target: Element): number {
  return [...FakeResizeObserver.live].filter((o) => o.targets.has(target)).length;
}

export interface AnimationRecord {
  element: Element;
  keyframes: Record<string, string>[];
  duration: number;
}

/** Every animation started, in order; tests empty it as they need. */
export const animations: AnimationRecord[] = [];

function fakeAnimate(this: Element, keyframes: Keyframe[], options?: number | KeyframeAnimationOptions) {
  const duration = Number(typeof options === 'number' ? options : (options?.duration ?? 0));
  animations.push({ element: this, keyframes: keyframes as Record<string, string>[], duration });
  const animation = {
    currentTime: 0,
    playState: 'running',
    effect: null as unknown,
    onfinish: null as null | (() => void),
    cancel() {
      clearTimeout(timer);
      animation.playState = 'idle';
    },
  };
  const timer = setTimeout(() => {
    animation.currentTime = duration;
    animation.playState = 'finished';
    animation.onfinish?.();
  }, duration);
  return animation as unknown as Animation;
}

globalThis.ResizeObserver ??= FakeResizeObserver as unknown as typeof ResizeObserver;
Element.prototype.animate ??= fakeAnimate as unknown as Element['animate'];
Element.prototype.getAnimations ??= () => [];
