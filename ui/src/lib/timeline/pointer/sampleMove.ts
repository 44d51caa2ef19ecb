// Moving the selected samples by dragging a block's label: the working copies follow the
// pointer wherever the samples fit, and the release commits one move.
import { get } from 'svelte/store';
import { copySample } from '$lib/model/copy';
import { SelectionType } from '$lib/model/enums';
import { rootFontSize } from '$lib/page/stores';
import { currentSelection, dispatchHeardLater, samples, tracks, trackedStores, workingSamples } from '$lib/session';
import { committedMove, movedPlaces } from '$lib/timeline/scene/blocks';
import { EditMode, editMode } from './editMode';
import { playing } from '$lib/playing/playback';
import { currentView } from './viewDrag';

const selectedIds = (): string[] => {
  const sel = get(currentSelection);
  return sel?.type === SelectionType.Sample ? sel.selection.map((s) => s.id) : [];
};

/**
 * Starts following the pointer from (x, y) for the pressed sample; `locked` tells whether its row
 * is locked. The pointer's moves are taken once per animation frame, the latest position winning
 * (a move redraws the blocks, so the page keeps up with the pointer however often it reports), and
 * the release takes a move still waiting first: the committed move is where the pointer let go.
 */
export function startSampleMove(sampleId: string, x: number, y: number, locked: () => boolean): void {
  let waiting: { x: number; y: number } | undefined;
  let frame = 0;
  const follow = () => {
    frame = 0;
    const at = waiting;
    waiting = undefined;
    const ids = selectedIds();
    if (!at || locked() || !ids.includes(sampleId) || get(playing)) return;
    editMode.set(EditMode.Move);
    const committed = get(samples);
    const moved = committed.filter((s) => ids.includes(s.id));
    const working = get(workingSamples);
    const places = movedPlaces({ moved, working, rows: get(tracks), dx: at.x - x, dy: at.y - y, view: currentView(), rem: get(rootFontSize) });
    if (!places) return;
    // A new list in which only the moved samples are new copies: the lanes they did not touch
    // keep what they show (laneLists).
    workingSamples.set(working.map((s) => {
      const place = places.get(s.id);
      return place ? { ...s, origin: place.origin, track: place.track } : s;
    }));
  };
  const onMove = (e: MouseEvent) => {
    waiting = { x: e.clientX, y: e.clientY };
    if (!frame) frame = requestAnimationFrame(follow);
  };
  const onUp = () => {
    window.removeEventListener('mousemove', onMove, true);
    window.removeEventListener('mouseup', onUp, true);
    if (frame) cancelAnimationFrame(frame);
    follow();
    editMode.set(EditMode.Default);
    const working = get(workingSamples).find((s) => s.id === sampleId);
    const committed = get(samples).find((s) => s.id === sampleId);
    const move = working && committed && committedMove(working, committed, get(tracks));
    if (move && get(currentSelection)?.type === SelectionType.Sample) {
      // The blocks already lie where they land: the view hears of the move once the input on
      // its way (a Space right after the drop, which plays the moved document) has been taken.
      dispatchHeardLater(trackedStores.samples.actions.moveSamples(selectedIds(), move.timeShift, move.trackShift));
    } else {
      // A drag that comes back to where it started leaves no trace in the working copies.
      workingSamples.set(get(samples).map(copySample));
    }
  };
  window.addEventListener('mousemove', onMove, true);
  window.addEventListener('mouseup', onUp, true);
}
