// The story of one line of a trace: the line, its time, what it answered or how it failed, what
// it changed in the state key by key (before → after), what the device printed and logged
// while it ran, and the whole state after it.

const VALUE_TEXT = 300; // characters of a value shown in the change's table
const CHANGE_ROWS = 400; // rows of the change's table; the rest are counted
const OPEN_STATE = 20000; // a state shorter than this (as text) is shown unfolded

const $ = (id) => document.getElementById(id);

function element(name, text, className) {
  const made = document.createElement(name);
  if (text !== undefined) made.textContent = text;
  if (className) made.className = className;
  return made;
}

function valueText(value) {
  const text = JSON.stringify(value);
  return text.length > VALUE_TEXT ? text.slice(0, VALUE_TEXT - 1) + "…" : text;
}

// What differed, a key a line, as a failed expectation on an object or array reports it.
function differenceText(diff) {
  const side = (item, name) => (Object.hasOwn(item, name) ? JSON.stringify(item[name]) : "none");
  return diff.filter((item) => item && typeof item === "object")
    .map((item) => `  ${item.path}: expected ${side(item, "expected")}, actual ${side(item, "actual")}\n`).join("");
}

// Where a crash struck, innermost frame first.
function stackText(stack) {
  return stack.filter((frame) => frame && typeof frame === "object").map((frame, i) => {
    const where = frame.file ? ` at ${frame.file}:${frame.line}` : frame.module ? ` in ${frame.module}` : "";
    return `  ${String(i).padStart(2)}  ${frame.function || "??"}${where}\n`;
  }).join("");
}

// What a failed line asked for and what was there, as the run reported it.
export function failureText(entry) {
  const expected = entry.expected && typeof entry.expected === "object"
    ? `${entry.expected.path} ${entry.expected.op} ${entry.expected.value}` : "";
  const diff = Array.isArray(entry.diff) ? differenceText(entry.diff) : "";
  const stack = Array.isArray(entry.stack) ? stackText(entry.stack) : "";
  return `line ${entry.n} failed: ${entry.line}\n` +
    (expected ? `expected: ${expected}\n` : "") +
    (diff ? `what differs:\n${diff}` : entry.held !== undefined ? `it was:   ${JSON.stringify(entry.held)}\n` : "") +
    (stack ? `where it crashed:\n${stack}` : "") +
    `${entry.error}`;
}

function changeTable(change) {
  if (!change.length) return element("p", "Nothing in the state changed.", "quiet");
  const table = element("table", undefined, "change");
  const caption = element("caption", `${change.length} ${change.length === 1 ? "key" : "keys"} changed`);
  const head = element("thead");
  const titles = element("tr");
  for (const title of ["key", "before", "after"]) {
    const cell = element("th", title);
    cell.scope = "col";
    titles.append(cell);
  }
  head.append(titles);
  const body = element("tbody");
  for (const row of change.slice(0, CHANGE_ROWS)) {
    const line = element("tr");
    const key = element("td");
    key.append(element("code", row.path || "(the whole state)"));
    line.append(key);
    for (const side of ["before", "after"]) {
      const there = Object.hasOwn(row, side);
      const cell = element("td", there ? valueText(row[side]) : "—", there ? side : `${side} absent`);
      if (!there) cell.title = side === "before" ? "not there before" : "gone after";
      line.append(cell);
    }
    body.append(line);
  }
  if (change.length > CHANGE_ROWS) {
    const more = element("tr");
    const cell = element("td", `… and ${change.length - CHANGE_ROWS} more`);
    cell.colSpan = 3;
    more.append(cell);
    body.append(more);
  }
  table.append(caption, head, body);
  return table;
}

// Objects with their keys in order, as halvio's state prints them.
function keysInOrder(key, value) {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return value;
  return Object.fromEntries(Object.keys(value).sort().map((name) => [name, value[name]]));
}

// entry: the trace's entry; change: its key-by-key difference; state: after it; printed and
// logged: the console and log lines that came while it ran.
// failing: the line is the run's failure, which the page tells above already.
export function drawLineDetail({ entry, change, state, printed, logged, timeText, failing }) {
  const moved = entry.t0 !== undefined && entry.t0 !== entry.t;
  $("line-heading").textContent = `Line ${entry.n} · t = ${moved ? `${timeText(entry.t0)} → ` : ""}${timeText(entry.t)} s` +
    (entry.error !== undefined ? " · failed" : "");
  $("line-text").textContent = entry.line;
  $("line-error").hidden = entry.error === undefined;
  $("line-error").textContent = entry.error === undefined ? ""
    : failing ? `This line failed (${entry.kind || "failed"}, exit ${entry.exit}): the failure is told above.`
    : failureText(entry) + (entry.kind ? `\n(${entry.kind}, exit ${entry.exit})` : "");
  const answered = entry.answer !== undefined;
  $("line-answer-box").hidden = !answered;
  $("line-answer").textContent = !answered ? ""
    : typeof entry.answer === "string" ? entry.answer : JSON.stringify(entry.answer, keysInOrder, 2);
  $("line-state-error").hidden = entry.stateError === undefined;
  $("line-state-error").textContent = entry.stateError === undefined ? ""
    : `The device could not give its state after this line: ${entry.stateError}`;
  $("line-change").replaceChildren(changeTable(change));
  const output = [...printed.map((text) => `console  ${text}`), ...logged.map((text) => `log      ${text}`)];
  $("line-output-box").hidden = output.length === 0;
  $("line-output").textContent = output.join("\n");
  $("state-json").textContent = JSON.stringify(state, keysInOrder, 2);
}

// The whole state starts unfolded where it is short enough to read; then it stays as the
// person leaves it.
export function foldState() {
  $("state-box").open = $("state-json").textContent.length < OPEN_STATE;
}
