// The trace page's plot: the whole run, from boot to the last line, over its virtual time or line
// by line (the person's choice, and the only way where the run took no time at all), with the
// moment's cursor. It zooms and pans; a click on it chooses the moment at that place.
import { $ } from "./dom.js";
import { LevelPlot, secondsText } from "./level-plot.js";

const tookTime = (trace) => trace.entries[trace.entries.length - 1].t > trace.entries[trace.boot ? trace.boot.index : 0].t;

function plotModel(trace, overTime) {
  const { entries, boot } = trace;
  const first = boot ? boot.index : 0, last = entries.length - 1;
  const byTime = overTime && tookTime(trace);
  const xOf = (t, index) => (byTime ? t : index);
  const start = xOf(entries[first].t, first);
  const end = byTime ? entries[last].t : Math.max(last, first + 1);
  const failed = trace.failed;
  return {
    byTime, first, start, end, least: byTime ? 0.001 : 1,
    startLevel: boot ? boot.level : null,
    points: boot ? trace.levels.filter((level) => level.index >= first)
      .map((level) => ({ x: xOf(level.t, level.index), t: level.t, level: level.level })) : [],
    events: trace.events.filter((event) => event.index >= first)
      .map((event) => ({ ...event, x: xOf(event.t, event.index) })),
    failure: failed === null || failed < first ? null
      : { x: xOf(entries[failed].t, failed), text: `✗ line ${entries[failed].n}` },
    cursor: null,
    label: byTime ? secondsText : (x) => `line ${entries[Math.min(Math.round(x), last)].n}`,
  };
}

export class ReplayPlot {
  // onChoose(index): the person chose the moment of that entry on the plot.
  constructor(trace, { onChoose }) {
    this.trace = trace;
    this.index = -1;
    const axis = $("plot-axis");
    axis.hidden = !tookTime(trace);
    this.choose(true);
    axis.addEventListener("click", () => {
      this.choose(!this.model.byTime);
      this.draw();
    });
    $("plot").tabIndex = 0;
    $("plot").setAttribute("aria-keyshortcuts", "+ - 0 ArrowLeft ArrowRight");
    this.plot = new LevelPlot($("plot"), {
      interactive: true,
      onChoose: (x) => onChoose(this.entryAtPlace(x)),
      onView: () => this.draw(),
    });
    $("plot-zoom-in").addEventListener("click", () => this.plot.zoom(0.5));
    $("plot-zoom-out").addEventListener("click", () => this.plot.zoom(2));
    $("plot-whole").addEventListener("click", () => this.plot.whole());
    new ResizeObserver(() => { if (this.index >= 0) this.draw(); }).observe($("plot"));
  }

  choose(overTime) {
    this.model = plotModel(this.trace, overTime);
    const axis = $("plot-axis");
    axis.textContent = overTime ? "Line by line" : "Over time";
    axis.title = overTime ? "each line as one step along the plot" : "along the run's virtual time";
    if (this.plot) this.plot.view = null;
  }

  // The entry at a place on the plot: the last line carried out by that time, or that line.
  entryAtPlace(x) {
    const { entries } = this.trace;
    if (!this.model.byTime) return Math.min(Math.max(Math.round(x), 0), entries.length - 1);
    let index = this.model.first;
    while (index + 1 < entries.length && entries[index + 1].t <= x) ++index;
    return index;
  }

  // The plot at the entry's moment, kept in sight where the plot is zoomed.
  showMoment(index) {
    this.index = index;
    this.draw();
    this.plot.keepInSight(this.model.cursor);
  }

  draw() {
    const { model, trace, index } = this;
    const entry = trace.entries[index];
    model.cursor = index >= model.first && trace.boot ? (model.byTime ? entry.t : index) : null;
    this.plot.draw(model);
    const { from, to } = this.plot.span;
    const name = (x) => model.label(x, model.least);
    $("plot-title").textContent = !trace.boot ? "Backlight level: the device never booted in this run"
      : `Backlight level from boot (${name(model.start)}) to the last line (${name(model.end)})` +
        (this.plot.view ? `, showing ${name(from)} to ${name(to)}` : "");
  }
}
