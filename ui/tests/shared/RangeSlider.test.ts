import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import RangeSlider from '../../src/components/shared/RangeSlider.svelte';

/** The fill as the slider sets it: the background image and size its classes take. */
function fill(input: HTMLInputElement) {
  return {
    image: input.style.getPropertyValue('--slider-fill'),
    size: input.style.getPropertyValue('--slider-fill-size'),
  };
}

function slider(props: Record<string, unknown>) {
  const onUpdate = vi.fn();
  const view = render(RangeSlider, { value: 50, onUpdate, ...props });
  return { input: screen.getByTestId('range-slider') as HTMLInputElement, onUpdate, view };
}

describe('RangeSlider', () => {
  it('is a range input with its bounds, 0 to 100 by default, in the plain look without a class', () => {
    const { input } = slider({});
    expect(input).toHaveAttribute('type', 'range');
    expect([input.min, input.max, input.value, input.disabled]).toEqual(['0', '100', '50', false]);
    expect(input).toHaveClass('appearance-none', 'w-[90px]', 'h-2', 'rounded-full', 'bg-black', 'cursor-pointer');
    expect(fill(input).image).toBe('');
  });

  it('takes the given class in place of the plain look', () => {
    const { input } = slider({ className: 'w-full h-1' });
    expect(input).toHaveClass('appearance-none', 'w-full', 'h-1');
    expect(input).not.toHaveClass('w-[90px]');
  });

  it.each([
    [{ value: 50 }, 'calc(50% - 1px) 100%'],
    [{ value: 0 }, 'calc(0% - 1px) 100%'],
    [{ value: 30, min: 20, max: 40 }, 'calc(50% - 1px) 100%'],
  ])('fills left of the thumb with the colour: %j', (props, size) => {
    const { input } = slider({ color: '#ffb000', ...props });
    expect(fill(input).size).toBe(size);
    expect(fill(input).image).toBe('linear-gradient(#ffb000, #ffb000)');
  });

  it('fills in #555555 while disabled, and follows the value its owner passes back', async () => {
    const { input, view } = slider({ color: '#ffb000', disabled: true });
    expect(input.disabled).toBe(true);
    expect(fill(input).image).toBe('linear-gradient(#555555, #555555)');
    await view.rerender({ value: 25, disabled: false });
    expect(fill(input).size).toBe('calc(25% - 1px) 100%');
    expect(fill(input).image).toBe('linear-gradient(#ffb000, #ffb000)');
  });

  it('reports every input rounded to a whole number, and leaves the value to its owner', async () => {
    const { input, onUpdate } = slider({ color: 'red', max: 1000 });
    input.step = 'any';
    for (const raw of ['41.6', '41.4', '999.5']) await fireEvent.input(input, { target: { value: raw } });
    expect(onUpdate.mock.calls).toEqual([[42], [41], [1000]]);
    expect(fill(input).size).toBe('calc(5% - 1px) 100%');
  });
});
