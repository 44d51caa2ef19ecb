import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/svelte';
import BodyPanel from '../../src/components/body/BodyPanel.svelte';
import { viewBoxTransform } from '$lib/editor/body/drawing';
import { seedDocument } from '../editor/session-doc';

describe('the drawing under the dots', () => {
  it('puts the view box in the box whole and centred, as the svg shows it', () => {
    const cases: [{ x: number; y: number; width: number; height: number }, number, number, { scale: number; x: number; y: number }][] = [
      // Taller than the box: the height fills it, the width is centred.
      [{ x: 0, y: 0, width: 194, height: 326 }, 326, 326, { scale: 1, x: 66, y: 0 }],
      // Wider: the width fills it.
      [{ x: 0, y: 0, width: 200, height: 100 }, 100, 100, { scale: 0.5, x: 0, y: 25 }],
      // A view box that does not start at 0 is moved to the box's corner.
      [{ x: 10, y: 20, width: 100, height: 100 }, 200, 200, { scale: 2, x: -20, y: -40 }],
    ];
    for (const [box, w, h, expected] of cases) expect(viewBoxTransform(box, w, h)).toEqual(expected);
  });

  it('shows the svg itself where no canvas draws', () => {
    seedDocument();
    render(BodyPanel);
    for (const name of ['Left', 'Front', 'Right', 'Back']) {
      const drawing = screen.getByTestId(`drawing-${name}`);
      expect(drawing.querySelector('svg')!.style.visibility).toBe('');
    }
  });
});
