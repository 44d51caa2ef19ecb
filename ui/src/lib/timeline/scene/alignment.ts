// The ruler's row lies over the track rows: its zero above the lanes' left edge and its width
// theirs, so the time under the pointer is the same on the ruler and in the lanes.

export interface Span {
  left: number;
  width: number;
}

/**
 * The header row laid out as the body: the toolbar over the track headers, the ruler over the
 * lanes; none before the lanes have a size. Only the headers' column and the strip right of the
 * lanes (the body's scrollbar) are fixed: the row is the timeline's width less that strip and the
 * ruler takes what the toolbar leaves, so the row never holds the timeline wider than the window.
 */
export function headerLayout(body: Span, lanes: Span): { columns: string; width: string } | undefined {
  if (!(lanes.width > 0)) return undefined;
  const headers = Math.max(0, lanes.left - body.left);
  const right = Math.max(0, body.left + body.width - (lanes.left + lanes.width));
  return { columns: `${headers}px minmax(0, 1fr)`, width: `calc(100% - ${right}px)` };
}
