// The user-level flows that move patterns across the bridge: Save and Save as, Open, New,
// the start-up load, and the question before discarding changes.
import { get } from 'svelte/store';
import { loadPattern, reset } from '$lib/document/actions';
import type { EditingState } from '$lib/editing/state';
import { catalogue, catalogueInfos, requestCatalogue } from '$lib/library/catalogue';
import type { SampleInfos, TimelineSample, TrackRow } from '$lib/model/types';
import { application } from '$lib/plugins/application';
import { ACCESS_DENIED, hasInvalidData, loadFile, NO_FILE, onOpeningFile, saveFile } from '$lib/plugins/file';
import { getSampleInfos } from '$lib/plugins/library';
import { readStore, type Readable } from '$lib/store/contract';
import type { TrackerAction } from '$lib/store/tracker';
import type { Toasts } from '$lib/notices/toasts';
import { busy as pageBusy, painted as pagePainted, rendered, type Busy, type BusyWork } from '$lib/notices/busy';
import { buildPattern } from './build';
import type { FileName, Pattern } from '$lib/model/record';
import { unsendable } from './sendable';

export const MUTED_WARNING = 'Muted tracks will still be played if used this pattern directly with the SDK';
export const SAVE_NO_FILE = 'File not saved. Please select a file';
export const SAVE_ACCESS_DENIED = 'File not saved. Access denied';
export const SAVE_INVALID = 'File not saved. Data are invalid';
export const OPEN_ACCESS_DENIED = 'Cannot open the file';

/** Patterns of this many samples or more take longer to show than the busy sign waits. */
export const LONG_OPEN_SAMPLES = 1000;
/**
 * Files of this many bytes or more do too, told before they are read: a file of a thousand
 * samples with their keys is about this large (2,000 samples with one to four keys each:
 * 1.1 MB, opened in about 210 ms; 20 samples in about 70 ms).
 */
export const LONG_OPEN_BYTES = 512 * 1024;

const longOpen = (pattern: Pattern): boolean =>
  pattern.tracks.reduce((n, track) => n + track.samples.length, 0) >= LONG_OPEN_SAMPLES;

export interface FlowDeps {
  tracks: Readable<TrackRow[]>;
  samples: Readable<TimelineSample[]>;
  editing: Pick<EditingState, 'unsavedChanges' | 'currentFile'>;
  dispatch(action: TrackerAction): void;
  toasts: Toasts;
  palette?: readonly string[];
  /** The window's busy sign, and the wait for the page's next paint (the page's own by default). */
  busy?: Busy;
  painted?: () => Promise<void>;
}

/** The text of an unexpected failure: its JSON form. */
function failureText(e: unknown): string {
  if (e instanceof Error) return e.message;
  return JSON.stringify(e) ?? String(e);
}

const mark = (name: string): void => {
  if (typeof performance !== 'undefined' && typeof performance.mark === 'function') performance.mark(name);
};

function saveFailure(e: unknown): string {
  if (e === NO_FILE) return SAVE_NO_FILE;
  if (e === ACCESS_DENIED) return SAVE_ACCESS_DENIED;
  if (hasInvalidData(e)) return SAVE_INVALID;
  return failureText(e);
}

function openFailure(e: unknown): string | undefined {
  if (e === NO_FILE) return undefined;
  if (e === ACCESS_DENIED) return OPEN_ACCESS_DENIED;
  if (hasInvalidData(e)) return String(e.InvalidData);
  return failureText(e);
}

export function createPatternFlows(deps: FlowDeps) {
  const { editing, toasts } = deps;

  async function savePattern(rows: readonly TrackRow[], samples: readonly TimelineSample[], file: FileName, forceAsk = false): Promise<void> {
    // The document as it stands now; edits made while the dialog is open are not saved.
    const revision = [readStore(deps.tracks), readStore(deps.samples)];
    if (rows.some((r) => r.muted) || (rows.some((r) => r.solo) && rows.length > 2)) toasts.warning(MUTED_WARNING);
    const pattern = buildPattern(rows, samples, file.fileName, false, deps.palette);
    if (unsendable(pattern) !== undefined) {
      toasts.warning(SAVE_INVALID);
      return;
    }
    try {
      const saved = await saveFile(pattern, file, forceAsk);
      editing.currentFile.set(saved);
      const unchanged = readStore(deps.tracks) === revision[0] && readStore(deps.samples) === revision[1];
      // Either way the back end hears "unsaved", which also brings the window title up to date.
      editing.unsavedChanges.set(!unchanged);
    } catch (e) {
      toasts.warning(saveFailure(e));
    }
  }

  async function fetchSampleInfos(pattern: Pattern): Promise<SampleInfos> {
    const indices = [...new Set(pattern.tracks.flatMap((t) => t.samples.map((s) => s.signalIndex)))];
    // The library's catalogue holds them; a pattern opened before the catalogue has arrived
    // (the launch pattern) waits for it. What it lacks, or all when it cannot be had, the
    // back end is asked for one signal at a time.
    const lacking = (infos: SampleInfos) => indices.filter((i) => !infos.has(i));
    let held = catalogueInfos(indices);
    if (lacking(held).length > 0 && readStore(catalogue).length === 0) {
      held = await requestCatalogue().then(
        (categories) => catalogueInfos(indices, categories),
        () => held,
      );
    }
    const missing = lacking(held);
    const answers = await Promise.all(missing.map((signalIndex) => getSampleInfos(signalIndex)));
    answers.forEach((a, i) => held.set(missing[i], { name: a.name, duration: a.duration }));
    return new Map(indices.map((i) => [i, held.get(i)!]));
  }

  /** Replaces the document by a pattern and the file it came from, in one undoable step. */
  async function adopt(pattern: Pattern, file: FileName): Promise<void> {
    const infos = await fetchSampleInfos(pattern);
    deps.dispatch(loadPattern(pattern, infos, file));
  }

  // From the file's choice to the new pattern painted, an open that takes a while shows the
  // busy sign, over the pattern shown before. Its steps are marked on the page's performance
  // timeline (open:chosen, open:answered, open:stored, open:painted) for the benchmarks.
  async function openPattern(): Promise<void> {
    const busy = deps.busy ?? pageBusy;
    const painted = deps.painted ?? pagePainted;
    // The stores' work after the sign's paint is done in a task of its own, not in the frame
    // that ends that wait, so that its changes are painted once, with the canvases.
    const signWait = deps.painted ?? rendered;
    let work: BusyWork | undefined;
    // The sign shown at once and the paint that shows it, for work known to be long.
    let signPainted: Promise<void> | undefined;
    const showNow = (w: BusyWork): Promise<void> => {
      w.now();
      return (signPainted ??= signWait());
    };
    const stopListening = onOpeningFile(({ bytes }) => {
      mark('open:chosen');
      work ??= busy.begin();
      // A file this large is painted as the sign while the back end reads it and answers.
      if (bytes >= LONG_OPEN_BYTES) void showNow(work);
    });
    try {
      const answer = await loadFile();
      mark('open:answered');
      work ??= busy.begin();
      // A large pattern's stores and first paint hold the page longer than the sign waits,
      // and a page held can neither start the sign's timer nor paint it: the sign shows, and
      // is painted over the old pattern, before that work begins (by now, when the file's
      // size told it at the choice).
      if (longOpen(answer.pattern) || signPainted) await showNow(work);
      await adopt(answer.pattern, answer.file);
      mark('open:stored');
      await painted();
      mark('open:painted');
    } catch (e) {
      const text = openFailure(e);
      if (text !== undefined) toasts.warning(text);
    } finally {
      work?.end();
      void stopListening.then((stop) => stop());
    }
  }

  /** The pattern the program was started with, if any; a refused launch file is told as a failed open is. */
  async function openLaunchPattern(): Promise<void> {
    try {
      const answer = await application.getPattern();
      if (answer) await adopt(answer[0], answer[1]);
    } catch (e) {
      toasts.warning(openFailure(e) ?? failureText(e));
    }
  }

  const askContinue = (): Promise<boolean> => application.askContinue();

  async function newFile(): Promise<void> {
    if (get(editing.unsavedChanges) && !(await askContinue())) return;
    deps.dispatch(reset(readStore(deps.samples), readStore(deps.tracks), { fileName: '' }));
  }

  return { savePattern, fetchSampleInfos, openPattern, openLaunchPattern, askContinue, newFile };
}

export type PatternFlows = ReturnType<typeof createPatternFlows>;
