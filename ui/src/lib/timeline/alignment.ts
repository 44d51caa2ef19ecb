// The ruler's row lies over the track rows: its zero above the lanes' left edge and its width
// theirs, so the time under the pointer is the same on the ruler and in the lanes.

export interface Span {
  left: number;
  width: number;
}

/** The header row laid out as the body: the toolbar over the track headers, the ruler over the lanes; none before the lanes have a size. */
export function headerLayout(body: Span, lanes: Span): { columns: string; width: string } | undefined {
  if (!(lanes.width > 0)) return undefined;
  const headers = Math.max(0, lanes.left - body.left);
  return { columns: `${headers}px ${lanes.width}px`, width: `${headers + lanes.width}px` };
}
