// Reading a trace (JSON Lines: a header, an entry a line carried out, an ending) into what the
// replay shows: the entries, the state after any of them, what each changed, and the run's
// levels and events over time. A trace is outside input: every step is checked as it is carried
// out, and anything the page cannot read is a TraceError that names the entry.

export class TraceError extends Error {}

// Deeper than this no state halvio writes goes (a property list nests 128 deep at most); a value
// past it would overflow the browser's stack in a copy or a print.
const MAX_DEPTH = 200;
// Keys that reach an object's prototype when assigned: a step naming one would change every
// object of the page, not the state.
const FORBIDDEN_KEYS = new Set(["__proto__", "constructor", "prototype"]);

const isObject = (value) => value !== null && typeof value === "object" && !Array.isArray(value);

// How deep the value nests, up to the limit: arrays and objects count a level each.
function tooDeep(value, depth = 0) {
  if (value === null || typeof value !== "object") return false;
  if (depth >= MAX_DEPTH) return true;
  for (const key in value) if (tooDeep(value[key], depth + 1)) return true;
  return false;
}

const pointerKey = (key) => (key.includes("~") ? key.replace(/~1/g, "/").replace(/~0/g, "~") : key);

// The keys of a JSON Pointer, checked: it starts at the state's top and names no prototype.
function pointerKeys(pointer) {
  if (typeof pointer !== "string" || !pointer.startsWith("/"))
    throw new TraceError(`a step's place ${JSON.stringify(pointer)} is no JSON Pointer into the state`);
  const keys = pointer.slice(1).split("/").map(pointerKey);
  const forbidden = keys.find((key) => FORBIDDEN_KEYS.has(key));
  if (forbidden !== undefined) throw new TraceError(`a step on ${pointer} names ${forbidden}`);
  return keys;
}

// A value of the trace, copied, so that changing the state never changes the trace.
const copied = (value) => (value !== null && typeof value === "object" ? structuredClone(value) : value);

function arrayIndex(array, key, pointer, room) {
  const index = /^(0|[1-9][0-9]*)$/.test(key) ? Number(key) : NaN;
  if (!(index < array.length + room))
    throw new TraceError(`a step on ${pointer} names no element of its array`);
  return index;
}

// Carries out one step of a change on the state, which it changes in place; gives the state
// (a new one for a step on the whole state).
export function applyStep(state, step) {
  if (!Array.isArray(step) || step.length < 2) throw new TraceError(`a step that is none: ${JSON.stringify(step)}`);
  const [op, pointer, value] = step;
  if (pointer === "" && op === "=") {
    if (!isObject(value)) throw new TraceError("a step puts a state that is no object");
    return copied(value);
  }
  const keys = pointerKeys(pointer);
  let parent = state;
  for (const key of keys.slice(0, -1)) {
    const next = Array.isArray(parent) ? parent[arrayIndex(parent, key, pointer, 0)] : parent[key];
    if (next === null || typeof next !== "object" || !Object.hasOwn(parent, key))
      throw new TraceError(`a step on ${pointer} has no place to go: ${key} is missing or holds no object`);
    parent = next;
  }
  const last = keys[keys.length - 1];
  if (op === "=") {
    if (Array.isArray(parent)) parent[arrayIndex(parent, last, pointer, 1)] = copied(value);
    else parent[last] = copied(value);
  } else if (op === "-") {
    if (Array.isArray(parent)) throw new TraceError(`a step takes ${pointer} out of an array`);
    delete parent[last];
  } else if (op === "+") {
    const array = Object.hasOwn(parent, last) ? parent[last] : undefined;
    if (!Array.isArray(array)) throw new TraceError(`a step adds to ${pointer}, which is no array`);
    if (!Array.isArray(value)) throw new TraceError(`a step adds to ${pointer} what is no list`);
    for (const element of value) array.push(copied(element));
  } else {
    throw new TraceError(`a step that is none: ${JSON.stringify(step)}`);
  }
  return state;
}

// The value at a checked pointer, or undefined where there is none.
function valueAt(state, pointer) {
  let value = state;
  for (const key of pointer === "" ? [] : pointerKeys(pointer)) {
    if (value === null || typeof value !== "object" || !Object.hasOwn(value, key)) return undefined;
    value = value[key];
  }
  return value;
}

// The trace's lines as values. One JSON text of every line at once is far quicker than a parse a
// line; a trace cut short (its run was killed mid-line) is read up to its last whole line.
function parseLines(text) {
  try {
    return { lines: JSON.parse("[" + text.trim().replace(/\n+/g, ",") + "]"), cut: false };
  } catch {
    const lines = [];
    const rows = text.split("\n").filter((line) => line.length);
    for (const [at, line] of rows.entries()) {
      try {
        lines.push(JSON.parse(line));
      } catch {
        if (at < rows.length - 1) throw new TraceError(`line ${at + 1} of the trace is no JSON`);
        return { lines, cut: true };
      }
    }
    return { lines, cut: false };
  }
}

// What an entry must hold for the page to show it.
function checkEntry(entry) {
  if (!isObject(entry)) throw new TraceError("an entry is no object");
  if (!Number.isFinite(entry.t)) throw new TraceError("an entry has no time (t)");
  if (typeof entry.line !== "string") throw new TraceError("an entry has no line");
  if (!Number.isInteger(entry.n)) throw new TraceError("an entry has no line number (n)");
  if (entry.patch !== undefined && !Array.isArray(entry.patch)) throw new TraceError("an entry's patch is no list of steps");
  if (entry.state !== undefined && !isObject(entry.state)) throw new TraceError("an entry's state is no object");
  if (entry.profile !== undefined && !isObject(entry.profile)) throw new TraceError("an entry's profile is no object");
  for (const key of ["console", "log"])
    if (entry[key] !== undefined && !(Array.isArray(entry[key]) && entry[key].every((text) => typeof text === "string")))
      throw new TraceError(`an entry's ${key} is no list of lines`);
  if (tooDeep(entry)) throw new TraceError(`an entry nests deeper than ${MAX_DEPTH}`);
}

export class Trace {
  constructor() {
    this.source = "";
    this.entries = [];
    this.end = null; // the ending, or null for a trace cut short
    this.cut = false; // the last line was cut mid-JSON
    this.keyframeAt = []; // for each entry, the index of the keyframe it is rebuilt from
    this.profiles = []; // the profile at each entry
    this.console = [];
    this.consoleEnds = []; // how many console lines had come by the end of each entry
    this.log = [];
    this.logEnds = [];
    this.bannerTimes = []; // when the latest banner by each entry was posted
    this.changed = []; // whether each entry changed the state
    this.boot = null; // {index, t, level}: the first entry after which the device had booted
    this.levels = []; // every level set in the run: {t, level, index} (index: the entry that set it)
    this.events = []; // every Activator event: {t, listener, handled, index}
    this.failed = null; // the index of the failing entry
    this.built = null; // the state last rebuilt: {index, state}
  }

  // The state after entry `index`: from the keyframe at or before it, or on from the state last
  // built when that is on the way.
  stateAfter(index) {
    let built = this.built;
    if (!built || built.index > index || this.keyframeAt[index] > built.index) {
      const keyframe = this.keyframeAt[index];
      built = { index: keyframe, state: structuredClone(this.entries[keyframe].state) };
    }
    for (let i = built.index + 1; i <= index; ++i)
      for (const step of this.entries[i].patch || []) built.state = applyStep(built.state, step);
    built.index = index;
    this.built = built;
    return built.state;
  }

  // The state after entry `index` and what the entry changed, key by key: {path, before, after},
  // a side missing where the key was not there.
  momentAt(index) {
    const entry = this.entries[index];
    if (index === 0 || entry.state) {
      const before = index === 0 ? {} : this.stateAfter(index - 1);
      const state = this.stateAfter(index);
      return { state, change: difference("", before, state) };
    }
    const before = this.stateAfter(index - 1);
    const places = (entry.patch || []).map(([op, pointer]) => {
      const value = valueAt(before, pointer);
      // An array that grows keeps what it had: only its length is needed.
      return op === "+" && Array.isArray(value) ? { pointer, length: value.length } : { pointer, value: copied(value) };
    });
    const state = this.stateAfter(index);
    const change = [];
    const done = new Set();
    // The last step on a place tells its change; a step inside a place changed whole is in it.
    const inside = (pointer) => places.some((other) => pointer.startsWith(other.pointer + "/"));
    for (const place of places.reverse()) {
      if (done.has(place.pointer) || inside(place.pointer)) continue;
      done.add(place.pointer);
      const after = valueAt(state, place.pointer);
      if (place.length !== undefined)
        after.slice(place.length).forEach((value, i) =>
          change.push({ path: `${place.pointer}/${place.length + i}`, after: value }));
      else change.push(...difference(place.pointer, place.value, after));
    }
    change.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
    return { state, change };
  }
}

const escapeKey = (key) => key.replace(/~/g, "~0").replace(/\//g, "~1");

// What differs between two values, leaf by leaf, as JSON Pointers with the value on each side
// (a side left out where the key is missing). Arrays compare element by element.
export function difference(path, before, after, found = []) {
  if (before === after) return found;
  const containers = before !== null && after !== null && typeof before === "object" &&
    typeof after === "object" && Array.isArray(before) === Array.isArray(after);
  if (!containers) {
    if (before === undefined) found.push({ path, after });
    else if (after === undefined) found.push({ path, before });
    else found.push({ path, before, after });
    return found;
  }
  const keys = Array.isArray(before)
    ? Array.from({ length: Math.max(before.length, after.length) }, (_, i) => String(i))
    : [...new Set([...Object.keys(before), ...Object.keys(after)])].sort();
  for (const key of keys) {
    const inBefore = Object.hasOwn(before, key), inAfter = Object.hasOwn(after, key);
    difference(`${path}/${escapeKey(key)}`, inBefore ? before[key] : undefined,
      inAfter ? after[key] : undefined, found);
  }
  return found;
}

function same(a, b) {
  if (a === b) return true;
  if (a === null || b === null || typeof a !== "object" || typeof b !== "object" ||
      Array.isArray(a) !== Array.isArray(b)) return false;
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length &&
    keys.every((key) => Object.hasOwn(b, key) && same(a[key], b[key]));
}

// The run's levels, events and boot, gathered in one pass over every entry, which also carries
// out every step once: a step the page could not carry out is found before anything is shown.
function walk(trace) {
  let state = null;
  let levelsSeen = 0, eventsSeen = 0, banners = 0, posted = null;
  for (const [index, entry] of trace.entries.entries()) {
    try {
      const before = state;
      state = entry.state ? copied(entry.state) : state;
      for (const step of entry.patch || []) state = applyStep(state, step);
      trace.changed.push(entry.state ? index === 0 || !same(before, state) : (entry.patch || []).length > 0);
    } catch (error) {
      throw error instanceof TraceError ? error : new TraceError(String(error.message || error));
    }
    if (!isObject(state)) throw new TraceError("the state is no object");
    const levels = Array.isArray(state.levels) ? state.levels : [];
    const times = Array.isArray(state.levelTimes) ? state.levelTimes : [];
    if (state.booted === true && trace.boot === null) {
      const profiled = trace.profiles[index] && trace.profiles[index].brightness;
      const level = levels.length === 0 && typeof state.brightness === "number" ? state.brightness : profiled;
      trace.boot = { index, t: entry.t, level: typeof level === "number" ? level : null };
    }
    // A new boot starts the levels and events again.
    if (levels.length < levelsSeen) levelsSeen = 0;
    for (; levelsSeen < levels.length; ++levelsSeen)
      trace.levels.push({ t: Number.isFinite(times[levelsSeen]) ? times[levelsSeen] : entry.t,
        level: levels[levelsSeen], index });
    const events = Array.isArray(state.events) ? state.events : [];
    if (events.length < eventsSeen) eventsSeen = 0;
    for (; eventsSeen < events.length; ++eventsSeen) {
      const event = events[eventsSeen];
      if (!isObject(event)) continue;
      trace.events.push({ t: Number.isFinite(event.t) ? event.t : entry.t,
        listener: String(event.listener), handled: event.handled === true, index });
    }
    // The line after which the latest banner had been posted.
    const count = Array.isArray(state.banners) ? state.banners.length : 0;
    if (count !== banners) posted = entry.t;
    banners = count;
    trace.bannerTimes.push(posted);
  }
}

export function readTrace(text) {
  const { lines, cut } = parseLines(text);
  if (!lines.length || !isObject(lines[0]) || !lines[0].halvioTrace) throw new TraceError("this is no halvio trace");
  const trace = new Trace();
  trace.source = typeof lines[0].source === "string" ? lines[0].source : "";
  trace.cut = cut;
  let keyframe = -1, profile = null;
  for (const entry of lines.slice(1)) {
    if (isObject(entry) && entry.end !== undefined) {
      trace.end = isObject(entry.end) ? entry.end : {};
      break;
    }
    const index = trace.entries.length;
    try {
      checkEntry(entry);
      if (entry.state) keyframe = index;
      if (keyframe < 0) throw new TraceError("the first entry holds no state");
    } catch (error) {
      throw new TraceError(`entry ${index + 1}${isObject(entry) && Number.isInteger(entry.n) ? ` (line ${entry.n})` : ""}: ${error.message}`);
    }
    if (entry.profile) profile = entry.profile;
    for (const text of entry.console || []) trace.console.push(text);
    for (const text of entry.log || []) trace.log.push(text);
    trace.keyframeAt.push(keyframe);
    trace.profiles.push(profile);
    trace.consoleEnds.push(trace.console.length);
    trace.logEnds.push(trace.log.length);
    trace.entries.push(entry);
  }
  if (!trace.entries.length) throw new TraceError("the trace holds no line");
  try {
    walk(trace);
  } catch (error) {
    const at = trace.bannerTimes.length;
    throw new TraceError(`entry ${at + 1} (line ${trace.entries[at].n}): ${error.message}`);
  }
  const failed = trace.end && trace.end.failed;
  if (Number.isInteger(failed) && failed >= 0 && failed < trace.entries.length) trace.failed = failed;
  else if (!trace.end) {
    // A run cut short may still have failed on its last line.
    const last = trace.entries.length - 1;
    if (trace.entries[last].error !== undefined) trace.failed = last;
  }
  return trace;
}
