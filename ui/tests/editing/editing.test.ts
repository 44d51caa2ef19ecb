import { get } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { createEditingState } from '$lib/editing/state';
import { BrushMode } from '$lib/model/enums';
import { readStore } from '$lib/store/contract';
import { harness } from '../document/harness';

describe('editing state', () => {
  it('starts empty with the default brush and all body views', () => {
    const e = createEditingState(() => {});
    expect([get(e.currentSelection), get(e.cursor), get(e.clipboard), get(e.unsavedChanges)]).toEqual([undefined, 0, undefined, false]);
    expect([get(e.brushMode), get(e.brushSize), get(e.selectedViews)]).toEqual([BrushMode.Union, 100, ['Left', 'Front', 'Right', 'Back']]);
    expect(get(e.currentFile)).toEqual({ fileName: '' });
  });

  it('tells the back end every time the unsaved flag is set, before storing it', () => {
    const sent: unknown[] = [];
    const e = createEditingState((event, payload) => sent.push([event, payload, get(e.unsavedChanges)]));
    e.unsavedChanges.set(true);
    e.unsavedChanges.set(true);
    e.unsavedChanges.set(false);
    expect(sent).toEqual([['unsaved', true, false], ['unsaved', true, true], ['unsaved', false, true]]);
  });

  it('tells the back end the name of every current file set, before storing it', () => {
    const sent: unknown[] = [];
    const e = createEditingState((event, payload) => sent.push([event, payload, get(e.currentFile).fileName]));
    e.currentFile.set({ fileName: 'a.opn', parent: '/d' });
    e.currentFile.set({ fileName: '' });
    expect(sent).toEqual([['current_file', 'a.opn', ''], ['current_file', '', 'a.opn']]);
  });

  it('undoes a brush intensity change without touching the unsaved flag', () => {
    const h = harness();
    h.run(h.doc.volume.actions.setVolume(40));
    expect(readStore(h.doc.volume)).toBe(40);
    h.undo();
    expect(readStore(h.doc.volume)).toBe(100);
    expect(h.sent).toEqual([]);
  });
});
