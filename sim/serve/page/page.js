// The device's page: draws what the state shows, and turns every action into a halvio line that
// the server runs as a script would. Nothing here changes the device any other way. In replay
// mode (halvio show) it draws the states of a trace instead, at the moment the scrubber names.
"use strict";

const $ = (id) => document.getElementById(id);
const REPLAY = document.body.dataset.mode === "replay";
const SVG = "http://www.w3.org/2000/svg";
const PLOT_SECONDS = 60;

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

const PLOT_WIDTH = 640, PLOT_HEIGHT = 180, EVENT_LANES = 4;
// More levels in sight than this are thinned to the ones that change what is drawn.
const PLOT_LEVELS = 2000;

function svgElement(name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

function overlaps(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A label where it overlaps no label placed before it: in the first lane that has room, or not
// at all (the event's line stays, its name in the line's tooltip). One that would run past the
// right edge goes to the left of its place.
function placeLabel(plot, placed, text, x, lanes, colour) {
  for (const y of lanes) {
    const label = svgElement("text", { x, y, fill: colour }, text);
    plot.append(label);
    let box = label.getBBox();
    if (box.x + box.width > PLOT_WIDTH) {
      label.setAttribute("x", Math.max(0, x - box.width - 4));
      box = label.getBBox();
    }
    if (!placed.some((other) => overlaps(box, other))) {
      placed.push(box);
      return true;
    }
    label.remove();
  }
  return false;
}

// The backlight level over the last minute of virtual time as a step line, each Activator event
// a mark; the points drawn are kept on the line (data-points: [t, level] pairs) for those who
// check what is drawn.
function drawPlot() {
  const plot = $("plot");
  const width = PLOT_WIDTH, height = PLOT_HEIGHT;
  const end = state.time, start = end - PLOT_SECONDS;
  const x = (t) => ((t - start) / PLOT_SECONDS) * width;
  const y = (level) => height - 14 - Math.min(Math.max(level, 0), 1) * (height - 28);
  plot.replaceChildren();
  plot.dataset.start = String(start);
  plot.dataset.end = String(end);
  const placed = [];
  for (let level = 0; level <= 1; level += 0.25) {
    plot.append(svgElement("line", { x1: 0, x2: width, y1: y(level), y2: y(level), stroke: "#333" }));
    placeLabel(plot, placed, level.toFixed(2), 2, [y(level) - 2], "#888");
  }
  for (let ago = 10; ago < PLOT_SECONDS; ago += 10)
    placeLabel(plot, placed, `-${ago} s`, x(end - ago) - 10, [height - 2], "#888");
  // Handled events in yellow, unhandled ones in grey; their names in lanes at the top.
  const lanes = Array.from({ length: EVENT_LANES }, (_, lane) => 10 + lane * 12);
  for (const event of state.events || []) {
    if (event.t === null || event.t < start) continue;
    const colour = event.handled ? "#fc6" : "#777";
    const mark = svgElement("line", { x1: x(event.t), x2: x(event.t), y1: 0, y2: height, stroke: colour });
    mark.append(svgElement("title", {}, `${event.listener} at ${event.t} s`));
    mark.classList.add("event");
    plot.append(mark);
    placeLabel(plot, placed, event.listener.split(".").pop(), x(event.t) + 2, lanes, colour);
  }
  const levels = state.levels || [], times = state.levelTimes || [];
  const points = [], drawn = [];
  let previous = null;
  let first = levels.length;
  while (first > 0 && times[first - 1] >= start) --first;
  // A level set where the line already stands at that spot draws nothing more.
  const thin = levels.length - first > PLOT_LEVELS;
  const seen = new Set();
  for (let i = 0; i < levels.length; ++i) {
    if (typeof levels[i] !== "number") continue;
    if (thin && i >= first) {
      const spot = `${Math.round(x(times[i]))},${Math.round(y(levels[i]))}`;
      if (seen.has(spot) && i !== levels.length - 1) {
        previous = levels[i];
        continue;
      }
      seen.add(spot);
    }
    if (times[i] >= start) {
      if (!points.length && previous !== null) points.push([0, y(previous)]);
      points.push([previous === null ? 0 : x(times[i]), y(previous === null ? levels[i] : previous)]);
      points.push([x(times[i]), y(levels[i])]);
      drawn.push([times[i], levels[i]]);
    }
    previous = levels[i];
  }
  // Before any level set in sight, and after the last, the level is what it was.
  if (previous === null) previous = typeof state.brightness === "number" ? state.brightness : 0;
  if (!points.length) points.push([0, y(previous)]);
  points.push([width, y(previous)]);
  const line = svgElement("polyline", {
    id: "plot-levels", fill: "none", stroke: "#6cf", "stroke-width": 2,
    points: points.map(([px, py]) => `${px.toFixed(2)},${py.toFixed(2)}`).join(" "),
  });
  line.dataset.points = JSON.stringify(drawn);
  plot.append(line);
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
  drawPlot();
  document.body.dataset.time = String(state.time);
}

function listen() {
  const events = new EventSource("/events");
  events.onmessage = (event) => update(JSON.parse(event.data));
  events.onerror = () => showStatus("the device's updates stopped; retrying…");
  events.onopen = () => showStatus("");
}

// --- replay: a trace played back ---------------------------------------------------------------

// The trace: its entries (one a line carried out), where the keyframes are, and for each entry
// how many console and log lines had come by its end.
const replay = {
  entries: [], end: null, keyframes: [], console: [], consoleEnds: [], log: [], logEnds: [],
  profiles: [], bannerTimes: [], index: -1, built: null, bannerPosted: null,
};

const MOMENT_DIGITS = 3;
const TIMELINE_AROUND = 100; // lines shown either side of the moment

// A value of the trace, copied, so that changing the state never changes the trace.
const copied = (value) => (value !== null && typeof value === "object" ? structuredClone(value) : value);

const pointerKey = (key) => (key.includes("~") ? key.replace(/~1/g, "/").replace(/~0/g, "~") : key);

function applyStep(target, step) {
  const [op, pointer, value] = step;
  if (pointer === "") return copied(value);
  const keys = pointer.split("/");
  let parent = target;
  for (let i = 1; i < keys.length - 1; ++i) parent = parent[pointerKey(keys[i])];
  const last = pointerKey(keys[keys.length - 1]);
  if (op === "=") parent[last] = copied(value);
  else if (op === "-") delete parent[last];
  else if (op === "+") for (const element of value) parent[last].push(copied(element));
  else throw new Error("a trace step that is none: " + JSON.stringify(step));
  return target;
}

// The state after entry `index`: from the keyframe at or before it, or on from the state last
// built when that is on the way.
function stateAfter(index) {
  let built = replay.built;
  if (!built || built.index > index || replay.keyframeAt[index] > built.index) {
    const keyframe = replay.keyframeAt[index];
    built = { index: keyframe, state: structuredClone(replay.entries[keyframe].state) };
  }
  for (let i = built.index + 1; i <= index; ++i)
    for (const step of replay.entries[i].patch || []) built.state = applyStep(built.state, step);
  built.index = index;
  replay.built = built;
  return built.state;
}

function readTrace(text) {
  // One JSON text of every line at once: far quicker than a parse a line. A trace cut short
  // (its run was killed mid-line) is read up to its last whole line.
  let lines;
  try {
    lines = JSON.parse("[" + text.trim().replace(/\n+/g, ",") + "]");
  } catch {
    lines = [];
    for (const line of text.split("\n").filter((line) => line.length)) {
      try { lines.push(JSON.parse(line)); } catch { break; }
    }
  }
  if (!lines.length || !lines[0].halvioTrace) throw new Error("this is no halvio trace");
  replay.keyframeAt = [];
  let keyframe = -1, profile = null, banners = 0, posted = null;
  for (const entry of lines.slice(1)) {
    if (entry.end) { replay.end = entry.end; break; }
    const index = replay.entries.length;
    if (entry.state) keyframe = index;
    if (entry.profile) profile = entry.profile;
    for (const text of entry.console || []) replay.console.push(text);
    for (const text of entry.log || []) replay.log.push(text);
    // The line after which the latest banner had been posted.
    for (const step of entry.patch || []) if (step[1] === "/banners") posted = entry.t;
    if (entry.state) {
      const count = (entry.state.banners || []).length;
      if (count !== banners) posted = entry.t;
      banners = count;
    }
    replay.keyframeAt.push(keyframe);
    replay.profiles.push(profile);
    replay.bannerTimes.push(posted);
    replay.consoleEnds.push(replay.console.length);
    replay.logEnds.push(replay.log.length);
    replay.entries.push(entry);
  }
  if (!replay.entries.length) throw new Error("the trace holds no line");
}

const timeText = (t) => Number(t).toFixed(MOMENT_DIGITS);

// The moment an address names: #t=SECONDS is the last line carried out by then, and &line=N
// (the script's line number) one of several at that time.
function momentOfHash() {
  const found = /^#t=(-?[0-9.]+)(?:&line=([0-9]+))?$/.exec(location.hash);
  if (!found) return null;
  const t = Number(found[1]);
  let index = -1;
  for (let i = 0; i < replay.entries.length; ++i) {
    if (Number(timeText(replay.entries[i].t)) > t) break;
    if (found[2] === undefined || replay.entries[i].n === Number(found[2])) index = i;
  }
  return index >= 0 ? index : 0;
}

function hashOf(index) {
  const entry = replay.entries[index];
  const next = replay.entries[index + 1];
  const last = !next || timeText(next.t) !== timeText(entry.t);
  return `#t=${timeText(entry.t)}` + (last ? "" : `&line=${entry.n}`);
}

// Objects with their keys in order, as halvio's state prints them.
function keysInOrder(key, value) {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return value;
  return Object.fromEntries(Object.keys(value).sort().map((name) => [name, value[name]]));
}

function lastLines(lines, end) { return lines.slice(Math.max(0, end - 2000), end); }

function timelineItem(index) {
  const entry = replay.entries[index];
  const item = document.createElement("li");
  item.value = entry.n;
  item.dataset.index = String(index);
  if (entry.error !== undefined) item.classList.add("failed");
  if (index === replay.index) item.classList.add("current");
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = `${timeText(entry.t)} s  ${entry.line}` + (entry.error !== undefined ? "  ✗" : "");
  button.addEventListener("click", () => showMoment(index));
  item.append(button);
  return item;
}

function drawTimeline() {
  const from = Math.max(0, replay.index - TIMELINE_AROUND);
  const to = Math.min(replay.entries.length, replay.index + TIMELINE_AROUND + 1);
  const items = [];
  for (let i = from; i < to; ++i) items.push(timelineItem(i));
  $("timeline").replaceChildren(...items);
  const current = $("timeline").querySelector(".current");
  if (current) current.scrollIntoView({ block: "nearest" });
}

function drawFailure() {
  const failed = replay.end && replay.end.failed !== undefined ? replay.entries[replay.end.failed] : null;
  $("failure").hidden = !failed;
  if (!failed) return;
  const expected = failed.expected ? `${failed.expected.path} ${failed.expected.op} ${failed.expected.value}` : "";
  $("failure").textContent = `line ${failed.n} failed: ${failed.line}\n` +
    (expected ? `expected: ${expected}\n` : "") +
    (failed.held !== undefined ? `it was:   ${JSON.stringify(failed.held)}\n` : "") +
    `${failed.error}`;
}

function showMoment(index) {
  index = Math.min(Math.max(index, 0), replay.entries.length - 1);
  replay.index = index;
  const entry = replay.entries[index];
  state = stateAfter(index);
  profile = replay.profiles[index];
  replay.bannerPosted = replay.bannerTimes[index];
  $("scrubber").value = String(index);
  $("moment").textContent = `line ${entry.n} of ${replay.entries[replay.entries.length - 1].n} · t = ${timeText(entry.t)} s` +
    (entry.error !== undefined ? " · failed here" : "");
  if (location.hash !== hashOf(index)) history.replaceState(null, "", hashOf(index));
  $("console").textContent = lastLines(replay.console, replay.consoleEnds[index]).join("\n");
  $("log").textContent = lastLines(replay.log, replay.logEnds[index]).join("\n");
  $("state-json").textContent = JSON.stringify(state, keysInOrder, 2);
  drawTimeline();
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
  drawPlot();
  document.body.dataset.time = String(state.time);
  document.body.dataset.index = String(index);
}

// Scrubbing, the arrows and the keys move through time; a key pressed in a field of the page
// stays the field's.
function setUpReplay() {
  $("replay").hidden = false;
  $("scrubber").max = String(replay.entries.length - 1);
  $("scrubber").addEventListener("input", () => showMoment(Number($("scrubber").value)));
  $("moment-previous").addEventListener("click", () => showMoment(replay.index - 1));
  $("moment-next").addEventListener("click", () => showMoment(replay.index + 1));
  document.addEventListener("keydown", (event) => {
    if (event.target !== document.body && event.target !== $("scrubber") &&
        !event.target.closest("#timeline")) return;
    const moves = { ArrowLeft: -1, ArrowRight: 1, PageUp: -10, PageDown: 10 };
    if (event.key in moves) showMoment(replay.index + moves[event.key]);
    else if (event.key === "Home") showMoment(0);
    else if (event.key === "End") showMoment(replay.entries.length - 1);
    else return;
    event.preventDefault();
  });
  window.addEventListener("hashchange", () => {
    const index = momentOfHash();
    if (index !== null && index !== replay.index) showMoment(index);
  });
  document.querySelectorAll("#controls input, #controls select, #controls button, #settings button")
    .forEach((control) => { control.disabled = true; });
}

async function openTrace() {
  try {
    readTrace(await (await fetch("/trace")).text());
  } catch (error) {
    showStatus("cannot open the trace: " + error.message);
    return;
  }
  setUpReplay();
  drawFailure();
  if (!replay.end) showStatus("the trace was cut short: its run ended before its last line");
  // The moment the address names; else a failing run's failure, else its end.
  const named = momentOfHash();
  const failed = replay.end && replay.end.failed !== undefined ? replay.end.failed : null;
  showMoment(named !== null ? named : failed !== null ? failed : replay.entries.length - 1);
  document.body.dataset.ready = "true";
  // The first picture of the trace is on the screen at the next frame; bench/ measures to it.
  requestAnimationFrame(() => performance.mark("first-picture"));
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
