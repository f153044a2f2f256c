// halvio show: a trace played back on the page. The scrubber, the arrows, the keys, the timeline
// and the plot choose a moment, which the address keeps; the page then draws the device's state
// after that line, the line's story, and the console and log up to it.
import { $, showStatus } from "./dom.js";
import { showLinesTo } from "./console.js";
import { drawControls, fillProfile } from "./controls.js";
import { drawFailure, refuseTrace } from "./failure-box.js";
import { drawLineDetail, foldState } from "./line-detail.js";
import { hashOf, momentOf, timeText } from "./moment-address.js";
import { drawPhone } from "./phone.js";
import { ReplayPlot } from "./replay-plot.js";
import { drawSettings } from "./settings-pane.js";
import { Timeline } from "./timeline.js";
import { readTrace } from "./trace-reader.js";

const replay = { trace: null, index: -1, timeline: null, plot: null };

function showMoment(index, { fromAddress = false } = {}) {
  const { trace } = replay;
  index = Math.min(Math.max(index, 0), trace.entries.length - 1);
  replay.index = index;
  const entry = trace.entries[index];
  const moment = trace.momentAt(index);
  const state = moment.state;
  $("scrubber").value = String(index);
  $("moment").textContent = `line ${entry.n} of ${trace.entries[trace.entries.length - 1].n} · t = ${timeText(entry.t)} s` +
    (entry.error !== undefined ? " · failed here" : "");
  // An address the person gave stays as they gave it until they move.
  if (!fromAddress && location.hash !== hashOf(trace.entries, index))
    history.replaceState(null, "", hashOf(trace.entries, index));
  const printedFrom = index ? trace.consoleEnds[index - 1] : 0, loggedFrom = index ? trace.logEnds[index - 1] : 0;
  showLinesTo("console", trace.console, trace.consoleEnds[index]);
  showLinesTo("log", trace.log, trace.logEnds[index]);
  drawLineDetail({ entry, change: moment.change, state, timeText, failing: index === trace.failed,
    printed: trace.console.slice(printedFrom, trace.consoleEnds[index]),
    logged: trace.log.slice(loggedFrom, trace.logEnds[index]) });
  replay.timeline.setCurrent(index);
  replay.plot.showMoment(index);
  try {
    drawDevice(entry, state, trace.profiles[index], trace.bannerTimes[index]);
  } catch (error) {
    showStatus(`the state after line ${entry.n} cannot be drawn: ${error.message}`);
  }
  document.body.dataset.time = String(state.time);
  document.body.dataset.index = String(index);
}

// The device as it stood after the line; its controls show it but drive nothing.
function drawDevice(entry, state, profile, bannerPosted) {
  if (profile && state.booted) {
    fillProfile(profile, []);
    drawPhone(state, profile, bannerPosted);
    drawControls(state, profile, true);
  } else {
    $("time").textContent = timeText(entry.t);
  }
  drawSettings(state);
  document.querySelectorAll("#settings input, #settings select, #settings button")
    .forEach((control) => { control.disabled = true; });
}

function setUpFilter() {
  const kind = $("filter-kind");
  kind.append(...replay.timeline.commands().map((name) => new Option(`${name} lines`, `command:${name}`)));
  const apply = () => {
    replay.timeline.setFilter(kind.value, $("filter-text").value);
    const { kept, of } = replay.timeline.count();
    $("filter-count").textContent = kept === of ? `${of} lines` : `${kept} of ${of} lines`;
  };
  kind.addEventListener("change", apply);
  $("filter-text").addEventListener("input", apply);
  apply();
}

// Scrubbing, the arrows and the keys move through time; a key pressed in a field of the page
// stays the field's.
function setUpReplay() {
  const { trace } = replay;
  $("replay").hidden = false;
  const file = new URLSearchParams(location.search).get("trace");
  const named = trace.source || file || "a trace";
  $("title-name").textContent = file ? `${file}, a trace of ${named}` : `a trace of ${named}`;
  document.title = `${named}${trace.failed !== null ? `: line ${trace.entries[trace.failed].n} failed` : ""}` +
    `${file ? ` (${file})` : ""} · halvio show`;
  $("scrubber").max = String(trace.entries.length - 1);
  $("scrubber").addEventListener("input", () => showMoment(Number($("scrubber").value)));
  $("moment-previous").addEventListener("click", () => showMoment(replay.index - 1));
  $("moment-next").addEventListener("click", () => showMoment(replay.index + 1));
  replay.timeline = new Timeline($("timeline"), trace.entries, {
    timeText, changed: trace.changed, onChoose: (index) => showMoment(index),
  });
  setUpFilter();
  replay.plot = new ReplayPlot(trace, { onChoose: (index) => showMoment(index) });
  document.addEventListener("keydown", (event) => {
    if (event.target !== document.body && event.target !== $("scrubber") &&
        !event.target.closest("#timeline")) return;
    const moves = { ArrowLeft: -1, ArrowRight: 1, PageUp: -10, PageDown: 10 };
    if (event.key in moves) showMoment(replay.index + moves[event.key]);
    else if (event.key === "Home") showMoment(0);
    else if (event.key === "End") showMoment(trace.entries.length - 1);
    else return;
    event.preventDefault();
  });
  window.addEventListener("hashchange", () => openAddress());
  document.querySelectorAll("#controls input, #controls select, #controls button, #settings button")
    .forEach((control) => { control.disabled = true; });
}

// The moment the address names; else a failing run's failure, else its end. An address that
// names no moment exactly opens where it says, and says so.
function openAddress() {
  const { trace } = replay;
  const named = momentOf(location.hash, trace.entries);
  const fallback = trace.failed !== null ? trace.failed : trace.entries.length - 1;
  const notes = [];
  if (named && named.note) notes.push(`the address ${decodeURIComponent(location.hash)}: ${named.note}`);
  if (trace.cut || !trace.end) notes.push("the trace was cut short: its run ended before its last line");
  showStatus(notes.join(" · "));
  if (!named) showMoment(fallback);
  else showMoment(named.index === null ? fallback : named.index, { fromAddress: true });
}

// Under halvio show DIR the page plays the trace its own address names (?trace=REL).
function traceQuery() {
  const named = new URLSearchParams(location.search).get("trace");
  return named === null ? "" : "?name=" + encodeURIComponent(named);
}

export async function openTrace() {
  document.title = "halvio show";
  try {
    const response = await fetch("/trace" + traceQuery());
    if (!response.ok) throw new Error(`the server answered ${response.status}: ${await response.text()}`);
    replay.trace = readTrace(await response.text());
    setUpReplay();
    drawFailure(replay.trace, (index) => showMoment(index));
    openAddress();
    foldState();
  } catch (error) {
    console.error(error);
    refuseTrace(error.message || String(error));
    return;
  }
  document.body.dataset.ready = "true";
  // The first picture of the trace is on the screen at the next frame; bench/ measures to it.
  requestAnimationFrame(() => performance.mark("first-picture"));
}
