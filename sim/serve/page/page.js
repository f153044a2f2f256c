// The device's page: draws what the state shows, and turns every action into a halvio line that
// the server runs as a script would. Nothing here changes the device any other way. In replay
// mode (halvio show) it draws the states of a trace instead, at the moment the scrubber names.
import { LevelPlot } from "./level-plot.js";
import { hashOf, momentOf, timeText } from "./moment-address.js";
import { Timeline } from "./timeline.js";
import { readTrace } from "./trace-reader.js";
import { drawLineDetail, failureText, foldState } from "./line-detail.js";

const $ = (id) => document.getElementById(id);
const REPLAY = document.body.dataset.mode === "replay";

let state = null;
let profile = null;
let live = true;
let shownPane = "";
let bannersSeen = -1;
let bannerTimer = null;
let paneControls = 0; // the pane's controls drawn so far, for their ids

function showStatus(text) { $("status").textContent = text; }

async function post(path, body) {
  const response = await fetch(path, {
    method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(await response.text());
  return response.json();
}

// Lines go to the server one after another, in order; finger moves not yet sent are merged into
// the latest. A line that holds words the person chose (a row, a value, a title) goes as its
// words, which the server quotes as a script does.
const queue = [];
let sending = false;

function send(line) {
  if (REPLAY) return Promise.resolve({ ok: false, error: "a trace only shows; it drives nothing" });
  return new Promise((resolve) => {
    const last = queue[queue.length - 1];
    if (last && last.line && line.startsWith("touch move") && last.line.startsWith("touch move")) {
      last.line = line;
      last.waiting.push(resolve);
    } else {
      queue.push({ line, waiting: [resolve] });
    }
    pump();
  });
}

function sendWords(...words) {
  return new Promise((resolve) => {
    queue.push({ words: words.map(String), waiting: [resolve] });
    pump();
  });
}

async function pump() {
  if (sending) return;
  sending = true;
  while (queue.length) {
    const item = queue.shift();
    let reply;
    try {
      reply = await post("/command", item.line !== undefined ? { line: item.line } : { words: item.words });
    } catch (error) {
      reply = { ok: false, error: String(error.message || error) };
    }
    showStatus(reply.ok ? "" : (item.line ?? item.words.join(" ")) + ": " + reply.error);
    item.waiting.forEach((resolve) => resolve(reply));
  }
  sending = false;
}

// --- the phone ---------------------------------------------------------------------------------

const ROTATION = { 1: 0, 2: 180, 3: 90, 4: -90 };

// From iOS 8 on the screen's bounds turn with the interface, and the phone is drawn as it is
// held; before, the bounds stay upright and the whole phone turns.
function drawPhone() {
  const [width, height] = profile.screen;
  const boundsTurn = profile.cf >= 1140.1;
  const sideways = state.interfaceOrientation === 3 || state.interfaceOrientation === 4;
  const screen = $("screen");
  screen.style.width = (boundsTurn && sideways ? height : width) + "px";
  screen.style.height = (boundsTurn && sideways ? width : height) + "px";
  const turn = boundsTurn ? (state.interfaceOrientation === 2 ? 180 : 0) : ROTATION[state.orientation];
  if (turn !== undefined) $("phone").style.transform = `rotate(${turn}deg)`;
  $("orientation-shown").textContent =
    `orientation ${state.orientation}, interface ${state.interfaceOrientation}`;
  const level = typeof state.brightness === "number" ? state.brightness : 0;
  $("lit").style.filter = `brightness(${0.08 + 0.92 * Math.min(Math.max(level, 0), 1)})`;
  $("level").textContent = typeof state.brightness === "number"
    ? state.brightness.toFixed(3) : String(state.brightness);
  drawFront();
  $("lock").style.display = state.locked ? "flex" : "none";
  drawOverlay();
  drawAlert();
  drawBanner();
  drawOpened();
}

function drawFront() {
  const apps = $("apps");
  const names = profile.apps.join(",");
  if (apps.dataset.names !== names) {
    apps.dataset.names = names;
    apps.replaceChildren(...profile.apps.map((id) => {
      const icon = document.createElement("div");
      icon.className = "icon";
      icon.textContent = id.split(".").pop();
      return icon;
    }));
  }
  const app = $("app");
  app.style.display = state.front === null ? "none" : "flex";
  app.textContent = state.front === "" ? "(an application without an identifier)" : state.front;
}

function drawOverlay() {
  const overlay = $("overlay");
  const shown = state.overlay && state.overlay.visible;
  overlay.style.display = shown ? "block" : "none";
  overlay.dataset.visible = shown ? "true" : "false";
  if (!shown) return;
  const [x, y, w, h] = state.overlay.frame;
  Object.assign(overlay.style, { left: x + "px", top: y + "px", width: w + "px", height: h + "px" });
  Object.assign($("overlay-fill").style, {
    background: state.overlay.color || "transparent", opacity: state.overlay.alpha,
  });
}

// What the device opened (a "Follow" row opens an address): every one, the latest last.
function drawOpened() {
  const urls = state.openedURLs || [];
  $("opened").hidden = urls.length === 0;
  const list = $("opened-urls");
  if (list.dataset.key === JSON.stringify(urls)) return;
  list.dataset.key = JSON.stringify(urls);
  list.replaceChildren(...urls.map((url) => {
    const item = document.createElement("li");
    item.textContent = url;
    return item;
  }));
}

function drawAlert() {
  const alert = state.alert;
  $("alert").style.display = alert && alert.visible ? "block" : "none";
  if (!alert) return;
  $("alert-title").textContent = alert.title || "";
  $("alert-message").textContent = alert.message || "";
}

const BANNER_SECONDS = 4;

// A banner shows for a few seconds once it is posted. In a replay, the latest banner shows at
// the moments within as many seconds of virtual time after the line that posted it.
function drawBanner() {
  const banners = state.banners || [];
  if (REPLAY) {
    const latest = banners[banners.length - 1];
    const shown = latest && replay.bannerPosted !== null &&
      state.time - replay.bannerPosted < BANNER_SECONDS;
    $("banner").style.display = shown ? "block" : "none";
    if (shown) $("banner").textContent = `${latest.title || ""}: ${latest.message || ""}`;
    return;
  }
  if (bannersSeen === -1) bannersSeen = banners.length;
  if (banners.length <= bannersSeen) return;
  bannersSeen = banners.length;
  const latest = banners[banners.length - 1];
  const banner = $("banner");
  banner.textContent = `${latest.title || ""}: ${latest.message || ""}`;
  banner.style.display = "block";
  clearTimeout(bannerTimer);
  bannerTimer = setTimeout(() => { banner.style.display = "none"; }, BANNER_SECONDS * 1000);
}

// A pointer on the screen is one finger, in screen points.
function touchLine(phase, event) {
  return `touch ${phase} ${Math.round(event.offsetX)} ${Math.round(event.offsetY)}`;
}

function setUpScreen() {
  const screen = $("screen");
  let down = false;
  screen.addEventListener("pointerdown", (event) => {
    if (down) return;
    down = true;
    send(touchLine("down", event));
  });
  screen.addEventListener("pointermove", (event) => {
    if (down) send(touchLine("move", event));
  });
  const lift = (line) => () => {
    if (!down) return;
    down = false;
    send(line);
  };
  screen.addEventListener("pointerup", lift("touch up"));
  screen.addEventListener("pointerleave", lift("touch cancel"));
  screen.addEventListener("pointercancel", lift("touch cancel"));
}

// --- the controls ------------------------------------------------------------------------------

function drawControls() {
  const front = $("front");
  const choices = [["none", "home screen"], ["noid", "no identifier"],
    ...profile.apps.map((id) => [id, id])];
  const key = JSON.stringify(choices);
  if (front.dataset.key !== key) {
    front.dataset.key = key;
    front.replaceChildren(...choices.map(([value, label]) => new Option(label, value)));
  }
  if (document.activeElement !== front)
    front.value = state.front === null ? "none" : state.front === "" ? "noid" : state.front;
  if (document.activeElement !== $("orient")) $("orient").value = String(state.orientation);
  const switches = state.switch || {};
  $("switch-state").textContent = switches["com.tovalde.lumastep"] || "not loaded";
  $("clock-toggle").textContent = live ? "Pause" : "Go live";
  $("step").disabled = live || REPLAY;
  $("time").textContent = state.time.toFixed(3);
}

// The releases are the device's own table, as the server gives it with each update; a replay,
// with no device to ask, shows the trace's own release.
let releases = [];

function fillProfile() {
  const shown = releases.length ? releases : [profile.release];
  $("release").replaceChildren(...shown.map((r) => new Option(r, r)));
  $("release").value = shown.includes(profile.release) ? profile.release : "9.3";
  $("idiom").value = profile.idiom === 1 ? "pad" : "phone";
  $("screen-size").value = `${profile.screen[0]}x${profile.screen[1]}`;
  $("apps-list").value = profile.apps.join(",");
}

function setUpControls() {
  document.querySelectorAll("button[data-line]").forEach((button) => {
    button.addEventListener("click", () => send(button.dataset.line));
  });
  $("front").addEventListener("change", (event) => sendWords("front", event.target.value));
  $("orient").addEventListener("change", (event) => send("orient " + event.target.value));
  $("switch-toggle").addEventListener("click", () => {
    const now = (state.switch || {})["com.tovalde.lumastep"];
    send("switch set " + (now === "on" ? "off" : "on"));
  });
  $("clock-toggle").addEventListener("click", async () => {
    await post("/clock", { live: !live });
  });
  $("step").addEventListener("click", () => sendWords("wait", $("step-seconds").value));
  $("boot").addEventListener("click", async () => {
    const settings = [`ios=${$("release").value}`, `idiom=${$("idiom").value}`,
      `screen=${$("screen-size").value}`];
    if ($("apps-list").value.trim()) settings.push(`apps=${$("apps-list").value.trim()}`);
    showStatus("booting…");
    const reply = await post("/boot", { settings });
    showStatus(reply.ok ? "" : "boot: " + reply.error);
    profile = null;
  });
  $("with-expect").addEventListener("change", (event) => {
    $("save").href = event.target.checked ? "/script?expect=1" : "/script";
  });
  $("command").addEventListener("submit", async (event) => {
    event.preventDefault();
    const line = $("line").value;
    $("line").value = "";
    const reply = await send(line);
    appendLines("console", ["$ " + line,
      reply.ok ? (reply.answer === null ? "" : typeof reply.answer === "string"
        ? reply.answer : JSON.stringify(reply.answer, null, 1)) : "error: " + reply.error]);
  });
  const heart = $("heart");
  let held = null;
  heart.addEventListener("pointerdown", () => {
    held = setTimeout(() => { held = null; send("settings hold heart"); }, 600);
  });
  heart.addEventListener("pointerup", () => {
    if (held === null) return;
    clearTimeout(held);
    held = null;
    send("settings tap heart");
  });
}

// --- the Settings pane -------------------------------------------------------------------------

function rowElement(row) {
  const element = document.createElement("div");
  if (row.cell === "group") {
    element.className = "group";
    element.textContent = row.label;
    return element;
  }
  element.className = "row";
  element.dataset.row = row.id;
  const label = document.createElement(row.cell === "link" || row.cell === "text" ? "span" : "label");
  label.textContent = row.label;
  const id = `pane-control-${++paneControls}`;
  if (label.tagName === "LABEL") label.htmlFor = id;
  element.append(label);
  const set = (value) => sendWords("settings", "set", row.id, value);
  if (row.cell === "switch") {
    const box = document.createElement("input");
    box.id = id;
    box.type = "checkbox";
    box.checked = row.value === true;
    box.addEventListener("change", () => set(box.checked ? "on" : "off"));
    element.append(box);
  } else if (row.cell === "slider") {
    // The state gives the ends the slider holds its value to.
    const range = document.createElement("input");
    range.id = id;
    range.type = "range";
    range.min = row.min;
    range.max = row.max;
    range.step = "any";
    range.value = row.value;
    const number = document.createElement("input");
    number.id = id + "-number";
    number.type = "number";
    number.min = row.min;
    number.max = row.max;
    number.step = "any";
    number.value = row.value;
    const numberLabel = document.createElement("label");
    numberLabel.className = "hidden-label";
    numberLabel.htmlFor = number.id;
    numberLabel.textContent = `${row.label} (number)`;
    range.addEventListener("change", () => set(range.value));
    number.addEventListener("change", () => set(number.value));
    element.append(range, numberLabel, number);
  } else if (row.cell === "choice") {
    const select = document.createElement("select");
    select.id = id;
    select.replaceChildren(...row.choices.map((choice) => new Option(choice, choice)));
    select.value = row.shown;
    select.addEventListener("change", () => set(select.value));
    element.append(select);
  } else if (row.cell === "button") {
    const button = document.createElement("button");
    button.id = id;
    button.type = "button";
    button.textContent = "Tap";
    button.addEventListener("click", () => sendWords("settings", "tap", row.id));
    element.append(button);
  }
  if (row.cell !== "link") return element;
  const list = document.createElement("div");
  list.className = "link";
  list.append(...(row.rows || []).map(rowElement));
  const whole = document.createElement("div");
  whole.append(element, list);
  return whole;
}

function drawSettings() {
  const settings = state.settings || {};
  const key = JSON.stringify([settings.rows, settings.open, state.sheet]);
  if (key === shownPane) return;
  shownPane = key;
  $("settings-place").textContent = settings.open ? `· ${settings.place} · reloads ${settings.reloads}` : "";
  $("heart").hidden = !(settings.heart && settings.heart.frame);
  paneControls = 0;
  $("pane").replaceChildren(...(settings.rows || []).map(rowElement));
  const sheet = state.sheet;
  $("sheet").hidden = !sheet;
  if (!sheet) return;
  drawSheetContent(sheet);
  // A compose view answers with Post or Cancel.
  const titles = sheet.kind === "compose" ? ["Post"] : sheet.buttons || [];
  const buttons = titles.map((title, index) => {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = title;
    button.addEventListener("click", () => (index === sheet.cancelIndex
      ? send("sheet cancel") : sendWords("sheet", "choose", title)));
    return button;
  });
  if (sheet.cancelIndex === undefined || sheet.cancelIndex === null || sheet.cancelIndex < 0) {
    const cancel = document.createElement("button");
    cancel.type = "button";
    cancel.textContent = "Cancel";
    cancel.addEventListener("click", () => send("sheet cancel"));
    buttons.push(cancel);
  }
  $("sheet-buttons").replaceChildren(...buttons);
}

// What a sheet holds: a compose view's service, text and addresses, a share sheet's items.
function drawSheetContent(sheet) {
  const heading = sheet.kind === "compose" ? `compose (${sheet.service || ""})` : sheet.kind || "sheet";
  $("sheet-title").textContent = `${heading}: ${sheet.title || ""}`;
  $("sheet-text").textContent = sheet.text || "";
  const items = sheet.kind === "compose" ? sheet.urls || [] : sheet.items || [];
  $("sheet-items").replaceChildren(...items.map((item) => {
    const element = document.createElement("li");
    element.textContent = typeof item === "string" ? item : JSON.stringify(item);
    return element;
  }));
}

// --- the plot, the console, the log and the script ---------------------------------------------

// Live, the plot shows the run since boot, or its last minute once it is longer: nothing before
// the device's clock started (at its boot), nothing after now (but in its first seconds).
const PLOT_SECONDS = 60, PLOT_LEAST = 10;
let plot = null;

function drawLivePlot() {
  plot = plot || new LevelPlot($("plot"));
  $("plot-title").textContent = state.time < PLOT_SECONDS ? "Backlight level since boot" : "Backlight level, the last minute";
  const levels = state.levels || [], times = state.levelTimes || [];
  const end = Math.max(state.time, PLOT_LEAST);
  plot.draw({
    start: Math.max(0, end - PLOT_SECONDS), end, least: 0.001,
    startLevel: profile.brightness,
    points: levels.map((level, i) => ({ x: times[i], t: times[i], level })),
    events: (state.events || []).filter((event) => typeof event.t === "number")
      .map((event) => ({ x: event.t, t: event.t, listener: String(event.listener), handled: event.handled })),
    failure: null, cursor: null, now: state.time,
    label: secondsText,
  });
}

// A time on the plot's scale, with as many digits as its step needs.
function secondsText(t, step) {
  const digits = Math.max(0, Math.min(3, -Math.floor(Math.log10(step) + 1e-9)));
  return `${(Math.abs(t) < step / 2 ? 0 : t).toFixed(digits)} s`;
}

function appendLines(id, lines, reset) {
  const pre = $(id);
  if (reset) pre.textContent = "";
  if (!lines.length) return;
  const atEnd = pre.scrollTop + pre.clientHeight >= pre.scrollHeight - 4;
  pre.textContent += lines.map((line) => line + "\n").join("");
  const text = pre.textContent;
  if (text.length > 200000) pre.textContent = text.slice(text.length - 150000);
  if (atEnd) pre.scrollTop = pre.scrollHeight;
}

// --- updates -----------------------------------------------------------------------------------

function update(message) {
  const fresh = profile === null;
  state = message.state;
  profile = message.profile;
  live = message.live;
  releases = message.releases || [];
  if (fresh) fillProfile();
  appendLines("script", message.script.lines, message.script.reset);
  appendLines("console", message.console);
  appendLines("log", message.log);
  if (!state || state.error) {
    showStatus(state ? state.error : "no state");
    return;
  }
  drawPhone();
  drawControls();
  drawSettings();
  drawLivePlot();
  document.body.dataset.time = String(state.time);
}

function listen() {
  const events = new EventSource("/events");
  events.onmessage = (event) => update(JSON.parse(event.data));
  events.onerror = () => showStatus("the device's updates stopped; retrying…");
  events.onopen = () => showStatus("");
}

// --- replay: a trace played back ---------------------------------------------------------------

const replay = { trace: null, index: -1, bannerPosted: null, timeline: null, plot: null, model: null };

function lastLines(lines, end) { return lines.slice(Math.max(0, end - 2000), end); }

// The plot's model of the whole run, from boot to the last line: over its virtual time, or line
// by line (the person's choice, and the only way where the run took no time at all).
const tookTime = (trace) => trace.entries[trace.entries.length - 1].t > trace.entries[trace.boot ? trace.boot.index : 0].t;

function replayPlotModel(trace, overTime) {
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

// The entry at a place on the plot: the last line carried out by that time, or that line.
function entryAtPlace(x) {
  const { entries } = replay.trace;
  if (!replay.model.byTime) return Math.min(Math.max(Math.round(x), 0), entries.length - 1);
  let index = replay.model.first;
  while (index + 1 < entries.length && entries[index + 1].t <= x) ++index;
  return index;
}

function drawReplayPlot() {
  const { model, trace, index } = replay;
  const entry = trace.entries[index];
  model.cursor = index >= model.first && trace.boot ? (model.byTime ? entry.t : index) : null;
  replay.plot.draw(model);
  const { from, to } = replay.plot.span;
  const name = (x) => model.label(x, model.least);
  $("plot-title").textContent = !trace.boot ? "Backlight level: the device never booted in this run"
    : `Backlight level from boot (${name(model.start)}) to the last line (${name(model.end)})` +
      (replay.plot.view ? `, showing ${name(from)} to ${name(to)}` : "");
}

function showMoment(index, { fromAddress = false } = {}) {
  const { trace } = replay;
  index = Math.min(Math.max(index, 0), trace.entries.length - 1);
  replay.index = index;
  const entry = trace.entries[index];
  const moment = trace.momentAt(index);
  state = moment.state;
  profile = trace.profiles[index];
  replay.bannerPosted = trace.bannerTimes[index];
  $("scrubber").value = String(index);
  $("moment").textContent = `line ${entry.n} of ${trace.entries[trace.entries.length - 1].n} · t = ${timeText(entry.t)} s` +
    (entry.error !== undefined ? " · failed here" : "");
  // An address the person gave stays as they gave it until they move.
  if (!fromAddress && location.hash !== hashOf(trace.entries, index))
    history.replaceState(null, "", hashOf(trace.entries, index));
  const printedFrom = index ? trace.consoleEnds[index - 1] : 0, loggedFrom = index ? trace.logEnds[index - 1] : 0;
  $("console").textContent = lastLines(trace.console, trace.consoleEnds[index]).join("\n");
  $("log").textContent = lastLines(trace.log, trace.logEnds[index]).join("\n");
  drawLineDetail({ entry, change: moment.change, state, timeText, failing: index === trace.failed,
    printed: trace.console.slice(printedFrom, trace.consoleEnds[index]),
    logged: trace.log.slice(loggedFrom, trace.logEnds[index]) });
  replay.timeline.setCurrent(index);
  drawReplayPlot();
  replay.plot.keepInSight(replay.model.cursor);
  try {
    drawDevice(entry);
  } catch (error) {
    showStatus(`the state after line ${entry.n} cannot be drawn: ${error.message}`);
  }
  document.body.dataset.time = String(state.time);
  document.body.dataset.index = String(index);
}

function drawDevice(entry) {
  if (profile && state.booted) {
    fillProfile();
    drawPhone();
    drawControls();
  } else {
    $("time").textContent = timeText(entry.t);
  }
  drawSettings();
  document.querySelectorAll("#settings input, #settings select, #settings button")
    .forEach((control) => { control.disabled = true; });
}

function drawFailure() {
  const { trace } = replay;
  const failed = trace.failed === null ? null : trace.entries[trace.failed];
  $("failure").hidden = !failed;
  if (!failed) return;
  $("failure-text").textContent = failureText(failed);
  $("failure-go").onclick = () => showMoment(trace.failed);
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

function setUpPlot() {
  const axis = $("plot-axis");
  axis.hidden = !tookTime(replay.trace);
  const choose = (overTime) => {
    replay.model = replayPlotModel(replay.trace, overTime);
    axis.textContent = overTime ? "Line by line" : "Over time";
    axis.title = overTime ? "each line as one step along the plot" : "along the run's virtual time";
    if (replay.plot) replay.plot.view = null;
  };
  choose(true);
  axis.addEventListener("click", () => {
    choose(!replay.model.byTime);
    drawReplayPlot();
  });
  $("plot").tabIndex = 0;
  $("plot").setAttribute("aria-keyshortcuts", "+ - 0 ArrowLeft ArrowRight");
  replay.plot = new LevelPlot($("plot"), {
    interactive: true,
    onChoose: (x) => showMoment(entryAtPlace(x)),
    onView: () => drawReplayPlot(),
  });
  $("plot-zoom-in").addEventListener("click", () => replay.plot.zoom(0.5));
  $("plot-zoom-out").addEventListener("click", () => replay.plot.zoom(2));
  $("plot-whole").addEventListener("click", () => replay.plot.whole());
  new ResizeObserver(() => { if (replay.index >= 0) drawReplayPlot(); }).observe($("plot"));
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
  setUpPlot();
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

// A trace the page cannot read is told as plainly as a failure, in the place of the run.
function refuseTrace(message) {
  showStatus("cannot open the trace");
  $("failure").hidden = false;
  $("failure").classList.add("unreadable");
  $("failure-text").textContent = `This trace cannot be shown: ${message}`;
  $("failure-go").hidden = true;
  document.title = "a trace that cannot be shown · halvio show";
  document.body.dataset.ready = "refused";
}

async function openTrace() {
  document.title = "halvio show";
  try {
    const response = await fetch("/trace" + traceQuery());
    if (!response.ok) throw new Error(`the server answered ${response.status}: ${await response.text()}`);
    replay.trace = readTrace(await response.text());
    setUpReplay();
    drawFailure();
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

// Under halvio show DIR the page plays the trace its own address names (?trace=REL).
function traceQuery() {
  const named = new URLSearchParams(location.search).get("trace");
  return named === null ? "" : "?name=" + encodeURIComponent(named);
}

// A page opened (or reloaded) goes live: a pause belongs to the page that made it.
async function goLive() {
  await post("/clock", { live: true });
  listen();
}

setUpScreen();
setUpControls();
if (REPLAY) openTrace();
else goLive();
