// The replay's list of the run's lines: each with its time, the line and what it answered, the
// failing one marked. It fills its box and draws only the rows in sight, so a trace of any length
// scrolls at once; the moment's line is kept in sight. A filter narrows it to the failed lines,
// the lines that changed the state, one command's lines, or lines holding a text; the moment's
// line stays in the list whatever the filter, marked as outside it.

const ROW = 20; // px, as page.css gives a row
const AROUND = 15; // rows drawn beyond those in sight, either side
const ANSWER_TEXT = 160;

// What a line answered, on one line: a text as it is, anything else as JSON.
function answerText(entry) {
  if (entry.answer === undefined || entry.answer === null) return "";
  return typeof entry.answer === "string" ? entry.answer : JSON.stringify(entry.answer);
}

const shortened = (text) => (text.length > ANSWER_TEXT ? text.slice(0, ANSWER_TEXT - 1) + "…" : text);

// A line's command: its first word, less a guard (expect@>=9.0 is expect).
export const commandOf = (line) => line.trim().split(/\s+/)[0].split("@")[0];

export class Timeline {
  // list: the <ol> the rows go in; its parent is the box that scrolls.
  constructor(list, entries, { timeText, onChoose, changed }) {
    this.list = list;
    this.box = list.parentElement;
    this.entries = entries;
    this.changed = changed; // for each entry, whether it changed the state
    this.timeText = timeText;
    this.onChoose = onChoose;
    this.current = -1;
    this.matching = null; // the entries the filter keeps, in order; null: every one
    this.shown = [];
    this.searched = new Map(); // each line's text to search, lower case, made when first searched
    this.answers = new Map(); // each line's answer as the list shows it, made when first drawn
    this.scheduled = false;
    this.box.addEventListener("scroll", () => this.schedule());
    list.addEventListener("keydown", (event) => this.key(event));
    new ResizeObserver(() => this.schedule()).observe(this.box);
    this.arrange();
  }

  // What a line, its answer and its error hold, for the filter's text.
  searchText(index) {
    if (!this.searched.has(index)) {
      const entry = this.entries[index];
      this.searched.set(index, [entry.line, entry.error || "", answerText(entry)].join("\n").toLowerCase());
    }
    return this.searched.get(index);
  }

  // The commands the run used, for the filter's choices.
  commands() {
    return [...new Set(this.entries.map((entry) => commandOf(entry.line)))].filter(Boolean).sort();
  }

  // kind: "all", "failed", "changed" or "command:NAME"; text: words the line, its answer or its
  // error must hold (any case).
  setFilter(kind, text) {
    const words = text.trim().toLowerCase();
    const keep = (entry, index) => {
      if (kind === "failed" && entry.error === undefined) return false;
      if (kind === "changed" && !this.changed[index]) return false;
      if (kind.startsWith("command:") && commandOf(entry.line) !== kind.slice(8)) return false;
      if (!words) return true;
      return this.searchText(index).includes(words);
    };
    this.matching = kind === "all" && !words ? null
      : this.entries.flatMap((entry, index) => (keep(entry, index) ? [index] : []));
    this.arrange();
    this.keepInSight();
  }

  // How many lines the filter keeps, of how many.
  count() { return { kept: this.matching ? this.matching.length : this.entries.length, of: this.entries.length }; }

  setCurrent(index) {
    this.current = index;
    this.arrange();
    this.keepInSight();
  }

  // The rows the list holds: the lines kept, and the moment's line among them.
  arrange() {
    if (!this.matching) {
      this.shown = null;
      this.draw();
      return;
    }
    const shown = this.matching;
    const outside = this.current >= 0 && !binaryHas(shown, this.current);
    this.shown = outside ? insertSorted(shown, this.current) : shown;
    this.draw();
  }

  get length() { return this.shown ? this.shown.length : this.entries.length; }
  at(position) { return this.shown ? this.shown[position] : position; }
  position(index) { return this.shown ? lowerBound(this.shown, index) : index; }

  keepInSight() {
    const { box } = this;
    const top = this.position(this.current) * ROW;
    if (top < box.scrollTop || top + ROW > box.scrollTop + box.clientHeight)
      box.scrollTop = Math.max(0, top - box.clientHeight / 2 + ROW / 2);
    this.draw();
  }

  schedule() {
    if (this.scheduled) return;
    this.scheduled = true;
    requestAnimationFrame(() => {
      this.scheduled = false;
      this.draw();
    });
  }

  draw() {
    const { list, box } = this;
    const focused = list.contains(document.activeElement);
    const first = Math.max(0, Math.floor(box.scrollTop / ROW) - AROUND);
    const last = Math.min(this.length, Math.ceil((box.scrollTop + box.clientHeight) / ROW) + AROUND);
    const rows = [];
    for (let position = first; position < last; ++position) rows.push(this.row(this.at(position)));
    list.style.paddingTop = `${first * ROW}px`;
    list.style.paddingBottom = `${(this.length - last) * ROW}px`;
    list.replaceChildren(...rows);
    if (focused) {
      const current = list.querySelector("li.current button");
      if (current) current.focus({ preventScroll: true });
    }
  }

  row(index) {
    const entry = this.entries[index];
    const item = document.createElement("li");
    item.value = entry.n;
    item.dataset.index = String(index);
    const failed = entry.error !== undefined;
    if (failed) item.classList.add("failed");
    if (index === this.current) item.classList.add("current");
    if (this.matching && !binaryHas(this.matching, index)) item.classList.add("outside");
    const button = document.createElement("button");
    button.type = "button";
    if (index === this.current) button.setAttribute("aria-current", "true");
    const time = document.createElement("span");
    time.className = "t";
    time.textContent = this.timeText(entry.t);
    const line = document.createElement("span");
    line.className = "text";
    line.textContent = entry.line;
    const answer = document.createElement("span");
    answer.className = "answer";
    if (!this.answers.has(index)) this.answers.set(index, shortened(answerText(entry)));
    answer.textContent = failed ? `✗ ${entry.error}` : this.answers.get(index);
    button.title = `line ${entry.n}: ${entry.line}` + (answer.textContent ? `\n→ ${answer.textContent}` : "");
    button.append(time, line, answer);
    button.addEventListener("click", () => this.onChoose(index));
    item.append(button);
    return item;
  }

  // ↑ and ↓ move to the line before or after among those in the list.
  key(event) {
    const moves = { ArrowUp: -1, ArrowDown: 1 };
    if (!(event.key in moves) || this.current < 0) return;
    const position = this.position(this.current) + moves[event.key];
    if (position >= 0 && position < this.length) this.onChoose(this.at(position));
    event.preventDefault();
  }
}

function lowerBound(sorted, value) {
  let low = 0, high = sorted.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (sorted[middle] < value) low = middle + 1;
    else high = middle;
  }
  return low;
}

const binaryHas = (sorted, value) => sorted[lowerBound(sorted, value)] === value;

function insertSorted(sorted, value) {
  const at = lowerBound(sorted, value);
  return [...sorted.slice(0, at), value, ...sorted.slice(at)];
}
