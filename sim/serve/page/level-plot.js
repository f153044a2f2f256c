// The backlight level as a step line over a stretch of the run, each Activator event a mark with
// its listener's name, a failure marked in red and the moment's cursor. Names and scales sit in
// margins of their own, outside the area the line is drawn in, so no label crosses the line, and
// a name that would overlap another takes the next lane or is left out (its mark keeps it as a
// tooltip). The points drawn are kept on the line (data-points: [t, level] pairs) for those who
// check what is drawn.
//
// A model gives what to draw, in the plot's own units along x (seconds, or lines where the run
// took no time): {start, end, startLevel, points: [{x, t, level}], events: [{x, t, listener,
// handled}], failure: {x, text} | null, cursor: x | null, least: the finest step of the scale,
// label(x, step): the scale's text at x, now: where the line stops, when not at the end}.
// An interactive plot zooms (the wheel, + and -) and pans (a drag, ← and →) within the model's
// stretch, and a click chooses the moment at that place (onChoose(x)).

const SVG = "http://www.w3.org/2000/svg";
const HEIGHT = 200, LANES = 4, LANE = 12;
const MARGIN = { left: 40, right: 12, top: LANES * LANE + 6, bottom: 20 };
// More levels in sight than this are thinned to the ones that change what is drawn; more
// events than EVENT_NAMES in sight are marked without their names.
const PLOT_LEVELS = 2000, EVENT_NAMES = 400;
const GAP = 4; // the least room between two labels, so that two names never read as one

function svgElement(name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

const apart = (a, b) => a.x + a.width + GAP <= b.x || b.x + b.width + GAP <= a.x ||
  a.y + a.height <= b.y || b.y + b.height <= a.y;

// A step of the scale that puts about `count` ticks over the span: 1, 2 or 5 times a power of ten.
function tickStep(span, count, least) {
  const rough = Math.max(span / count, least);
  const power = 10 ** Math.floor(Math.log10(rough));
  return [1, 2, 5, 10].map((factor) => factor * power).find((step) => step >= rough);
}

// The level in effect from the stretch's start, then each level set in it, then the level the
// run stands at to the end of the stretch (or of the run, where that comes first): the line's
// points, and the levels drawn as [t, level] pairs; null where there is no level to draw.
function levelLine(model, { from, to }, x, y) {
  const inSight = model.points.filter((point) => point.x >= from && point.x <= to);
  let level = model.startLevel;
  for (const point of model.points) {
    if (point.x >= from) break;
    level = point.level;
  }
  if (typeof level !== "number" && !inSight.length) return null;
  const begin = Math.max(from, model.start);
  const points = [];
  if (typeof level === "number") points.push([x(begin), y(level)]);
  const drawn = [];
  const thin = inSight.length > PLOT_LEVELS;
  const seen = new Set();
  inSight.forEach((point, i) => {
    if (typeof point.level !== "number") return;
    if (thin) {
      const spot = `${Math.round(x(point.x))},${Math.round(y(point.level))}`;
      if (seen.has(spot) && i !== inSight.length - 1) {
        level = point.level;
        return;
      }
      seen.add(spot);
    }
    if (typeof level === "number") points.push([x(point.x), y(level)]);
    points.push([x(point.x), y(point.level)]);
    drawn.push([point.t, point.level]);
    level = point.level;
  });
  points.push([x(Math.min(to, model.now ?? model.end)), y(level)]);
  return { points, drawn };
}

function levelPolyline({ points, drawn }, attributes) {
  const line = svgElement("polyline", {
    ...attributes, fill: "none", stroke: "#6cf",
    points: points.map(([px, py]) => `${px.toFixed(2)},${py.toFixed(2)}`).join(" "),
  });
  line.dataset.points = JSON.stringify(drawn);
  return line;
}

// A time on a plot's scale of seconds, with as many digits as its step needs.
export function secondsText(t, step) {
  const digits = Math.max(0, Math.min(3, -Math.floor(Math.log10(step) + 1e-9)));
  return `${(Math.abs(t) < step / 2 ? 0 : t).toFixed(digits)} s`;
}

export class LevelPlot {
  constructor(svg, { interactive = false, onChoose = null, onView = null } = {}) {
    this.svg = svg;
    this.model = null;
    this.view = null; // the stretch shown, {from, to}; none: all of it
    this.onChoose = onChoose;
    this.onView = onView;
    if (interactive) this.listen();
  }

  get span() { return { from: this.view ? this.view.from : this.model.start, to: this.view ? this.view.to : this.model.end }; }

  draw(model) {
    this.model = model;
    const { svg } = this;
    const width = Math.max(320, Math.round(svg.clientWidth || 640));
    this.width = width;
    svg.setAttribute("viewBox", `0 0 ${width} ${HEIGHT}`);
    svg.setAttribute("height", HEIGHT);
    svg.replaceChildren();
    const { from, to } = this.span;
    const length = Math.max(to - from, 1e-9);
    const area = { x0: MARGIN.left, x1: width - MARGIN.right, y0: MARGIN.top, y1: HEIGHT - MARGIN.bottom };
    const x = (value) => area.x0 + ((value - from) / length) * (area.x1 - area.x0);
    const y = (level) => area.y1 - Math.min(Math.max(level, 0), 1) * (area.y1 - area.y0);
    this.area = area;
    svg.dataset.start = String(from);
    svg.dataset.end = String(to);
    svg.dataset.area = JSON.stringify([area.x0, area.y0, area.x1, area.y1]);
    const placed = [];
    this.drawScales(x, y, area, placed);
    if (model.failure && model.failure.x >= from && model.failure.x <= to) this.drawFailure(x, area, placed);
    this.drawEvents(x, area, placed);
    this.drawLevels(x, y);
    if (model.cursor !== null && model.cursor !== undefined) this.drawCursor(x, area);
  }

  // A label where it overlaps none placed before it: in the first of the lanes with room, or
  // not at all. One that would run past the right edge goes to the left of its place.
  label(placed, text, at, lanes, colour, anchor = "start") {
    for (const laneY of lanes) {
      const label = svgElement("text", { x: at, y: laneY, fill: colour, "text-anchor": anchor }, text);
      this.svg.append(label);
      let box = label.getBBox();
      if (box.x + box.width > this.width) {
        label.setAttribute("x", Math.max(0, this.width - box.width - 1));
        label.setAttribute("text-anchor", "start");
        box = label.getBBox();
      } else if (box.x < 0) {
        label.setAttribute("x", 0);
        label.setAttribute("text-anchor", "start");
        box = label.getBBox();
      }
      if (placed.every((other) => apart(box, other))) {
        placed.push(box);
        return true;
      }
      label.remove();
    }
    return false;
  }

  drawScales(x, y, area, placed) {
    for (let level = 0; level <= 1; level += 0.25) {
      this.svg.append(svgElement("line", { x1: area.x0, x2: area.x1, y1: y(level), y2: y(level), stroke: "#333" }));
      this.label(placed, level.toFixed(2), area.x0 - 4, [y(level) + 3], "#aaa", "end");
    }
    const { from, to } = this.span;
    const step = tickStep(to - from, Math.max(2, Math.floor((area.x1 - area.x0) / 90)), this.model.least || 0);
    for (let tick = Math.ceil(from / step) * step; tick <= to + step * 1e-9; tick += step) {
      this.svg.append(svgElement("line", { x1: x(tick), x2: x(tick), y1: area.y1, y2: area.y1 + 4, stroke: "#888" }));
      this.label(placed, this.model.label(tick, step), x(tick), [HEIGHT - 5], "#aaa", "middle");
    }
  }

  drawFailure(x, area, placed) {
    const { failure } = this.model;
    const mark = svgElement("line", { x1: x(failure.x), x2: x(failure.x), y1: area.y0 - 4, y2: area.y1,
      stroke: "#f55", "stroke-width": 2, "stroke-dasharray": "4 3", id: "plot-failure" });
    mark.append(svgElement("title", {}, failure.text));
    this.svg.append(mark);
    this.label(placed, failure.text, x(failure.x) + 3, this.lanes(), "#f77");
  }

  lanes() { return Array.from({ length: LANES }, (_, lane) => 10 + lane * LANE); }

  // Handled events in yellow, unhandled ones in grey; their names in lanes above the area.
  drawEvents(x, area, placed) {
    const { from, to } = this.span;
    const shown = this.model.events.filter((event) => event.x >= from && event.x <= to);
    for (const event of shown) {
      const colour = event.handled ? "#fc6" : "#999";
      const mark = svgElement("line", { x1: x(event.x), x2: x(event.x), y1: area.y0, y2: area.y1, stroke: colour, class: "event" });
      mark.append(svgElement("title", {}, `${event.listener} at ${event.t} s${event.handled ? "" : " (unhandled)"}`));
      this.svg.append(mark);
      if (shown.length <= EVENT_NAMES)
        this.label(placed, event.listener.split(".").pop(), x(event.x) + 2, this.lanes(), colour);
    }
  }

  drawLevels(x, y) {
    const line = levelLine(this.model, this.span, x, y);
    if (line) this.svg.append(levelPolyline(line, { id: "plot-levels", "stroke-width": 2 }));
  }

  // The moment: a line, with what comes after it dimmed.
  drawCursor(x, area) {
    const { cursor } = this.model;
    const { from, to } = this.span;
    if (cursor < from || cursor > to) return;
    const at = x(cursor);
    this.svg.append(svgElement("rect", { x: at, y: area.y0, width: Math.max(0, area.x1 - at),
      height: area.y1 - area.y0, fill: "#111", "fill-opacity": 0.45 }));
    const line = svgElement("line", { id: "plot-cursor", x1: at, x2: at, y1: area.y0, y2: area.y1, stroke: "#fff", "stroke-width": 1.5 });
    line.dataset.x = String(cursor);
    this.svg.append(line);
  }

  // --- zoom and pan ---------------------------------------------------------------------------

  setView(from, to) {
    const { start, end } = this.model;
    const whole = end - start;
    const least = Math.min(whole, Math.max((this.model.least || 0) * 4, whole / 1e4));
    let length = Math.min(Math.max(to - from, least), whole);
    if (!(whole > 0) || length >= whole) this.view = null;
    else {
      from = Math.min(Math.max(from, start), end - length);
      this.view = { from, to: from + length };
    }
    this.draw(this.model);
    if (this.onView) this.onView(this.view);
  }

  zoom(factor, around) {
    const { from, to } = this.span;
    const at = around === undefined ? (this.model.cursor ?? (from + to) / 2) : around;
    this.setView(at - (at - from) * factor, at + (to - at) * factor);
  }

  pan(share) {
    const { from, to } = this.span;
    const by = (to - from) * share;
    this.setView(from + by, to + by);
  }

  whole() { this.setView(this.model.start, this.model.end); }

  // Keeps a place in sight: a stretch that does not hold it moves to centre it.
  keepInSight(at) {
    if (!this.view || at === null || at === undefined) return;
    const { from, to } = this.view;
    if (at >= from && at <= to) return;
    const length = to - from;
    this.setView(at - length / 2, at + length / 2);
  }

  placeAt(clientX) {
    const box = this.svg.getBoundingClientRect();
    const px = ((clientX - box.left) / box.width) * this.width;
    const { from, to } = this.span;
    return from + ((px - this.area.x0) / (this.area.x1 - this.area.x0)) * (to - from);
  }

  listen() {
    const { svg } = this;
    svg.addEventListener("wheel", (event) => {
      if (!this.model) return;
      event.preventDefault();
      this.zoom(Math.exp(Math.sign(event.deltaY) * Math.min(Math.abs(event.deltaY), 200) * 0.003),
        this.placeAt(event.clientX));
    }, { passive: false });
    let drag = null;
    svg.addEventListener("pointerdown", (event) => {
      if (!this.model || event.button !== 0) return;
      drag = { clientX: event.clientX, ...this.span, moved: false };
      svg.setPointerCapture(event.pointerId);
    });
    svg.addEventListener("pointermove", (event) => {
      if (!drag) return;
      const box = svg.getBoundingClientRect();
      const pixels = ((event.clientX - drag.clientX) / box.width) * this.width;
      if (Math.abs(pixels) > 3) drag.moved = true;
      if (!drag.moved) return;
      const by = -(pixels / (this.area.x1 - this.area.x0)) * (drag.to - drag.from);
      this.setView(drag.from + by, drag.to + by);
    });
    svg.addEventListener("pointerup", (event) => {
      if (!drag) return;
      const clicked = !drag.moved;
      drag = null;
      if (clicked && this.onChoose) this.onChoose(this.placeAt(event.clientX));
    });
    svg.addEventListener("pointercancel", () => { drag = null; });
    svg.addEventListener("keydown", (event) => {
      if (!this.model) return;
      const keys = { "+": () => this.zoom(0.5), "=": () => this.zoom(0.5), "-": () => this.zoom(2),
        "0": () => this.whole(), ArrowLeft: () => this.pan(-0.2), ArrowRight: () => this.pan(0.2) };
      if (!(event.key in keys)) return;
      keys[event.key]();
      event.preventDefault();
      event.stopPropagation();
    });
  }
}

// --- a row's levels, as the matrix's report draws them ----------------------------------------

const STRIP = { width: 160, height: 40, label: 44 };
const STRIP_RANGE = 0.1; // a strip's scale spans this at least, so that a small step stays small

// A level as a person reads it: two decimals, three where the third is not 0 (0.625).
const levelText = (level) => level.toFixed(3).replace(/(\.\d\d)0$/, "$1");

// What the strip tells in words, for its title: the first level, what came after, the range.
function levelWords(startLevel, levels, lowest, highest) {
  let words = typeof startLevel === "number" ? `${levelText(startLevel)} at boot` : "";
  if (!levels.length) return `${words}, no level set`;
  words += words ? ", then " : "";
  words += levels.length <= 8 ? levels.map(levelText).join(", ")
    : `${levels.length} levels ending at ${levelText(levels[levels.length - 1])}`;
  return `${words} (${levels.length} set; from ${levelText(lowest)} to ${levelText(highest)})`;
}

// The levels a run went through in the order they were set, into the <svg> given: the level at
// boot (startLevel, or none), then each level set ([t, level] pairs), each a step of the same
// width, so that the level the run ended on is as wide as any; a run that set none is a flat line
// at its level. The scale spans the run's own range (at least STRIP_RANGE), written at the left
// by its lowest and highest level, and the last level at the right, outside the line's area.
// The title tells the levels and their range; the line is the page's, its levels on it
// (data-points), the level at boot and the scale's range on the strip (data-start, data-range).
export function drawLevelStrip(svg, startLevel, levels) {
  const set = levels.map(([, level]) => level);
  const steps = typeof startLevel === "number" ? [startLevel, ...set] : set;
  if (!steps.length) return;
  const lowest = Math.min(...steps), highest = Math.max(...steps);
  const middle = (lowest + highest) / 2;
  const low = Math.min(lowest, middle - STRIP_RANGE / 2), high = Math.max(highest, middle + STRIP_RANGE / 2);
  const x = (step) => STRIP.label + (STRIP.width * step) / steps.length;
  const y = (level) => 3 + ((high - level) / (high - low)) * (STRIP.height - 6);
  const lead = steps.length - set.length; // the step of the level at boot, where there is one
  const model = { start: 0, end: steps.length, startLevel,
    points: levels.map(([t, level], i) => ({ x: i + lead, t, level })) };
  const width = STRIP.width + 2 * STRIP.label;
  const words = `levels: ${levelWords(startLevel, set, lowest, highest)}`;
  for (const [key, value] of Object.entries({ width, height: STRIP.height, viewBox: `0 0 ${width} ${STRIP.height}`,
    role: "img", "aria-label": words })) svg.setAttribute(key, value);
  svg.dataset.start = JSON.stringify(typeof startLevel === "number" ? startLevel : null);
  svg.dataset.range = JSON.stringify([low, high]);
  const label = (at, level, anchor) => svgElement("text", { x: at,
    y: Math.min(Math.max(y(level) + 4, 10), STRIP.height - 1), "text-anchor": anchor }, levelText(level));
  svg.replaceChildren(svgElement("title", {}, words),
    svgElement("rect", { x: STRIP.label, y: 0, width: STRIP.width, height: STRIP.height, fill: "#111" }),
    label(STRIP.label - 4, highest, "end"));
  if (lowest !== highest) svg.append(label(STRIP.label - 4, lowest, "end"));
  svg.append(label(STRIP.label + STRIP.width + 4, steps[steps.length - 1], "start"),
    levelPolyline(levelLine(model, { from: 0, to: steps.length }, x, y), { "stroke-width": 1.5 }));
}
