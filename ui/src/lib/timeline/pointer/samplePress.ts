// A press on a sample, the same whether it lands on a block's label element or where a block
// is painted: the left button selects the sample and starts moving the selection; a right
// press anywhere but the label opens the sample's menu.
import { get } from 'svelte/store';
import { copySample } from '$lib/model/copy';
import { ClipboardType, SelectionType } from '$lib/model/enums';
import { newId } from '$lib/model/ids';
import { loops } from '$lib/model/sampleTime';
import type { TimelineSample } from '$lib/model/types';
import type { MenuGroup } from '$lib/page/menu';
import { clipboard, currentSelection, cursor, dispatch, samples, trackedStores, tracks } from '$lib/session';
import { startSampleMove } from './sampleMove';
import { currentView } from './viewDrag';

type Press = Pick<MouseEvent, 'button' | 'shiftKey' | 'clientX' | 'clientY'>;

/** Left press on sample `id`: Shift adds it to the selection or takes it out; then the selection follows the pointer. */
export function pressSample(id: string, e: Press, lock: boolean): void {
  if (e.button !== 0) return;
  const record = get(samples).find((s) => s.id === id);
  if (!record) return;
  const sel = get(currentSelection);
  const chosen = sel?.type === SelectionType.Sample ? sel.selection : undefined;
  const isChosen = chosen?.some((s) => s.id === record.id) === true;
  if (!isChosen) {
    currentSelection.set({ type: SelectionType.Sample, selection: e.shiftKey && chosen ? [...chosen, record] : [record] });
  } else if (e.shiftKey && chosen) {
    currentSelection.set({ type: SelectionType.Sample, selection: chosen.filter((s) => s.id !== record.id) });
  }
  const track = record.track;
  startSampleMove(record.id, e.clientX, e.clientY, () => lock || get(tracks).find((r) => r.id === track)?.lock === true);
}

/** The sample's menu for a press at page x over a block whose left edge is at page x `blockLeft`. */
export function sampleMenu(sample: TimelineSample, pageX: number, blockLeft: number): MenuGroup[] {
  const actions = trackedStores.samples.actions;
  const s = get(samples).find((x) => x.id === sample.id) ?? sample;
  const v = currentView();
  const t = Math.max(s.origin, v.start) + (Math.abs(pageX - blockLeft) * (v.end - v.start)) / v.width;
  const clip = get(clipboard);
  const keyClip = clip?.type === ClipboardType.Key ? clip : undefined;
  const onKeyTime = loops(s) ? t > s.origin : t > s.origin && t < s.origin + (s.duration * s.repeatCount) / s.speed;
  const alone = !get(samples).some((o) => o.track === s.track && o.id !== s.id && o.origin > s.origin);
  return [
    {
      items: [
        { name: 'Copy', shortcut: 'Ctrl+C', action: () => clipboard.set({ type: ClipboardType.Sample, value: [copySample(s)] }) },
        {
          name: 'Paste key',
          shortcut: 'Ctrl+V',
          possible: keyClip !== undefined && onKeyTime,
          action: () =>
            keyClip &&
            dispatch(actions.addSampleKey({ sampleId: s.id, timestamp: (get(cursor) - s.origin) * s.speed, volumes: keyClip.value, id: newId() })),
        },
      ],
    },
    {
      items: [
        {
          name: loops(s) ? 'Delete Loop' : 'Loop Sample',
          shortcut: 'Ctrl+L',
          possible: alone,
          action: () => dispatch(loops(s) ? actions.deleteLoop(s.id) : actions.loopSample(s.id)),
        },
      ],
    },
    {
      items: [
        { name: 'Delete Volume Envelope', possible: s.waypoints.length > 0, action: () => dispatch(actions.deleteEnvelope(s.id)) },
        { name: 'Delete Keyframes', possible: s.keys.length > 1, action: () => dispatch(actions.deleteKeyframes(s.id)) },
        { name: 'Delete Sample', shortcut: 'Del', action: () => dispatch(actions.removeSamples([s.id])) },
        { name: 'Reset speed', possible: s.speed !== 1, action: () => dispatch(actions.updateSpeed({ speed: 1, id: s.id })) },
      ],
    },
  ];
}
