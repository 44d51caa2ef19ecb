// The played record's text made from kept pieces: always JSON.stringify's text of the record.
import { describe, expect, it } from 'vitest';
import type { Pattern } from '$lib/model/record';
import { buildPattern, buildPlayedDocument } from '$lib/pattern/build';
import { recordText } from '$lib/pattern/recordText';
import { key, point, row, sample } from '../model/fixtures';

describe('the text of a played record', () => {
  const rows = [row(0, { name: 'quote " and \\ back\u2028slash', muted: true }), row(1, { name: 'é ✓', solo: true }), row(2)];
  const samples = [
    sample({ id: 'a', track: 0, origin: 0.1, keys: [key(0, 40), key(0.5, 70)], waypoints: [point(0, 80), point(0.7, 20)] }),
    sample({ id: 'b', track: 1, origin: 1, speed: 2, repeatCount: 0 }),
    sample({ id: 'c', track: 1, origin: 3, stopCrop: 0.5, startCrop: 0.1 }),
  ];

  it('is JSON.stringify of the record, built for playing, for saving, and with empty tracks', () => {
    const records: Pattern[] = [
      buildPlayedDocument(rows, samples),
      buildPattern(rows, samples, 'name "x".opn', false),
      buildPlayedDocument([row(0), row(1)], []),
      { duration: 0, tracks: [], gui: null, description: undefined },
    ];
    for (const record of records) expect(recordText(record)).toBe(JSON.stringify(record));
  });

  it('after an edit joins the kept pieces with the changed sample, which it writes anew', () => {
    const before = buildPlayedDocument(rows, samples);
    expect(recordText(before)).toBe(JSON.stringify(before));
    const moved = [samples[0], { ...samples[1], origin: 1.5 }, samples[2]];
    const after = buildPlayedDocument(rows, moved);
    expect(after.tracks[1].samples[0]).not.toBe(before.tracks[1].samples[0]);
    expect(recordText(after)).toBe(JSON.stringify(after));
    expect(JSON.parse(recordText(after)).tracks[1].samples[0].timestamp).toBe(1.5);
  });

  it('keeps no piece of a sample that can still change', () => {
    const record = buildPattern([row(0)], [sample({ origin: 1 })], undefined, false);
    recordText(record);
    record.tracks[0].samples[0].timestamp = 2;
    expect(JSON.parse(recordText(record)).tracks[0].samples[0].timestamp).toBe(2);
  });
});
