// The moment of a trace an address names. #t=SECONDS is the device at that virtual time: the last
// line carried out by then; #t=SECONDS&line=N is line N of the script among several carried out
// at that time; #line=N is line N. An address that names no such moment still opens somewhere
// sensible (the time's line, the first line, or the run's default moment), with a note that says
// what it named and where the page went instead.

export const MOMENT_DIGITS = 3;
export const timeText = (t) => Number(t).toFixed(MOMENT_DIGITS);
// Times closer than the digits an address carries are the same time.
const SAME_TIME = 0.5 * 10 ** -MOMENT_DIGITS;

// The address's moment: {index, note}, index null where it names none at all (the page then
// opens at its default moment), note null where it names exactly a line. No address: null.
export function momentOf(hash, entries) {
  const text = hash.replace(/^#/, "");
  if (!text) return null;
  const words = new URLSearchParams(text);
  const tWord = words.get("t"), lineWord = words.get("line");
  const t = tWord !== null && /^\s*[-+]?(\d+\.?\d*|\.\d+)\s*$/.test(tWord) ? Number(tWord) : null;
  const line = lineWord !== null && /^\s*\d+\s*$/.test(lineWord) ? Number(lineWord) : null;
  const unread = [];
  if (tWord !== null && t === null) unread.push(`t=${tWord} is no time`);
  if (lineWord !== null && line === null) unread.push(`line=${lineWord} is no line number`);
  if (tWord === null && lineWord === null) unread.push(`#${text} names no moment (#t=SECONDS or #t=SECONDS&line=N)`);
  const moment = t !== null ? atTime(entries, t, line) : line !== null ? atLine(entries, line) : { index: null, note: null };
  const notes = [...unread, moment.note].filter(Boolean);
  return { index: moment.index, note: notes.length ? notes.join("; ") : null };
}

// The last line carried out by time t, or line N among those carried out at that time.
function atTime(entries, t, line) {
  let index = -1;
  for (let i = 0; i < entries.length && entries[i].t <= t + SAME_TIME; ++i) index = i;
  if (index < 0)
    return { index: 0, note: `the run's first line was carried out at t = ${timeText(entries[0].t)} s, after t = ${t}` };
  if (line === null) return { index, note: null };
  const at = entries[index].t;
  for (let i = index; i >= 0 && Math.abs(entries[i].t - at) <= SAME_TIME; --i)
    if (entries[i].n === line) return { index: i, note: null };
  return { index, note: `no line ${line} was carried out at t = ${timeText(at)} s; this is the last line by then` };
}

function atLine(entries, line) {
  const index = entries.findIndex((entry) => entry.n === line);
  return index >= 0 ? { index, note: null } : { index: null, note: `the run has no line ${line}` };
}

// The address of the moment after entry `index`: its time, and its line where more than one
// line was carried out at that time.
export function hashOf(entries, index) {
  const entry = entries[index];
  const next = entries[index + 1];
  const last = !next || timeText(next.t) !== timeText(entry.t);
  return `#t=${timeText(entry.t)}` + (last ? "" : `&line=${entry.n}`);
}
