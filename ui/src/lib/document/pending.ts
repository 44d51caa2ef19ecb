// Edits typed but not yet sent to the document (a track name waits for a pause in typing).
// Whatever reads the whole document for the user (saving, opening, a new file, undo, closing)
// sends them first, so it sees what was typed so far.
const waiting = new Set<() => void>();

/** Keeps `send` to be called by `sendPendingEdits`; the answer forgets it again. */
export function holdPendingEdit(send: () => void): () => void {
  waiting.add(send);
  return () => waiting.delete(send);
}

/** Sends every edit still waiting. */
export function sendPendingEdits(): void {
  for (const send of [...waiting]) send();
}
