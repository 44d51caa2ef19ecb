const pad = (n: number): string => String(n).padStart(2, '0');

/** mm:ss.cc; hundredths that round up to a whole second carry into the seconds and minutes. */
export function formatTime(t: number): string {
  let m = Math.floor(t / 60);
  let s = Math.floor(t - 60 * m);
  const ms = Math.round((t - 60 * m - s) * 1000);
  let c = Math.round(ms / 10);
  if (c === 100) {
    c = 0;
    s += 1;
    if (s === 60) {
      s = 0;
      m += 1;
    }
  }
  return `${pad(m)}:${pad(s)}.${pad(c)}`;
}
