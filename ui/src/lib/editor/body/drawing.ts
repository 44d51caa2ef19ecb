// The vest's drawing under the dots, kept as a picture: the node holds the drawing (an svg of
// stroked paths) and a canvas of its size. The paths are stroked once on the canvas, at every
// change of the node's size, as the svg strokes them, and the svg is then hidden (its place in
// the layout kept), so that the dots that change at every play position repaint a picture over
// which they lie, not the drawing's paths. Where no canvas draws (jsdom) the svg itself shows.
import type { Action } from 'svelte/action';

/** The transform that puts the svg's view box in a w x h box, centred and whole (its `meet`). */
export function viewBoxTransform(box: { x: number; y: number; width: number; height: number }, w: number, h: number) {
  const scale = Math.min(w / box.width, h / box.height);
  return { scale, x: (w - box.width * scale) / 2 - box.x * scale, y: (h - box.height * scale) / 2 - box.y * scale };
}

/** Strokes the svg's paths on ctx at w x h pixels, with the stroke the svg gives them all. */
export function strokeDrawing(ctx: CanvasRenderingContext2D, svg: SVGSVGElement, w: number, h: number): void {
  const { scale, x, y } = viewBoxTransform(svg.viewBox.baseVal, w, h);
  ctx.setTransform(scale, 0, 0, scale, x, y);
  ctx.strokeStyle = svg.getAttribute('stroke') ?? 'black';
  ctx.lineWidth = Number(svg.getAttribute('stroke-width') ?? 1);
  ctx.lineJoin = (svg.getAttribute('stroke-linejoin') as CanvasLineJoin | null) ?? 'miter';
  for (const path of svg.querySelectorAll('path')) ctx.stroke(new Path2D(path.getAttribute('d') ?? ''));
}

export const drawnOnce: Action<HTMLElement> = (node) => {
  const svg = node.querySelector('svg');
  const canvas = node.querySelector('canvas');
  const ctx = canvas?.getContext('2d');
  if (!svg || !canvas || !ctx) return;
  const observer = new ResizeObserver((entries) => {
    const { width, height } = entries[entries.length - 1].contentRect;
    const ratio = devicePixelRatio || 1;
    const [w, h] = [Math.round(width * ratio), Math.round(height * ratio)];
    canvas.width = w;
    canvas.height = h;
    if (w && h) strokeDrawing(ctx, svg, w, h);
    svg.style.visibility = w && h ? 'hidden' : '';
  });
  observer.observe(node);
  return { destroy: () => observer.disconnect() };
};
