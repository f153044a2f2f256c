// The device's page: draws what the state shows, and turns every action into a halvio line that
// the server runs as a script would. Nothing here changes the device any other way.
"use strict";

const $ = (id) => document.getElementById(id);
const RELEASES = ["5.0", "6.0", "6.1", "7.0", "7.1", "8.0", "8.1", "8.2", "8.3", "8.4", "9.0",
  "9.1", "9.2", "9.3", "10.0", "10.2", "10.3", "11.0", "11.1", "11.2", "11.3", "12.0", "12.1",
  "13.0"];
const PLOT_SECONDS = 60;

let state = null;
let profile = null;
let live = true;
let shownPane = "";
let bannersSeen = -1;
let bannerTimer = null;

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
  Object.assign(overlay.style, {
    left: x + "px", top: y + "px", width: w + "px", height: h + "px",
    background: state.overlay.color || "transparent", opacity: state.overlay.alpha,
  });
}

function drawAlert() {
  const alert = state.alert;
  $("alert").style.display = alert && alert.visible ? "block" : "none";
  if (!alert) return;
  $("alert-title").textContent = alert.title || "";
  $("alert-message").textContent = alert.message || "";
}

// A banner shows for a few seconds once it is posted.
function drawBanner() {
  const banners = state.banners || [];
  if (bannersSeen === -1) bannersSeen = banners.length;
  if (banners.length <= bannersSeen) return;
  bannersSeen = banners.length;
  const latest = banners[banners.length - 1];
  const banner = $("banner");
  banner.textContent = `${latest.title || ""}: ${latest.message || ""}`;
  banner.style.display = "block";
  clearTimeout(bannerTimer);
  bannerTimer = setTimeout(() => { banner.style.display = "none"; }, 4000);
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
  $("step").disabled = live;
  $("time").textContent = state.time.toFixed(3);
}

function fillProfile() {
  $("release").replaceChildren(...RELEASES.map((r) => new Option(r, r)));
  $("release").value = RELEASES.includes(profile.release) ? profile.release : "9.3";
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
  const label = document.createElement("span");
  label.textContent = row.label;
  element.append(label);
  const set = (value) => sendWords("settings", "set", row.id, value);
  if (row.cell === "switch") {
    const box = document.createElement("input");
    box.type = "checkbox";
    box.checked = row.value === true;
    box.addEventListener("change", () => set(box.checked ? "on" : "off"));
    element.append(box);
  } else if (row.cell === "slider") {
    const range = document.createElement("input");
    range.type = "range";
    range.min = 0;
    range.max = row.value > 1 ? 30 : 1;
    range.step = row.value > 1 ? 0.5 : 0.01;
    range.value = row.value;
    const number = document.createElement("input");
    number.type = "number";
    number.step = range.step;
    number.value = row.value;
    range.addEventListener("change", () => set(range.value));
    number.addEventListener("change", () => set(number.value));
    element.append(range, number);
  } else if (row.cell === "choice") {
    const select = document.createElement("select");
    select.replaceChildren(...row.choices.map((choice) => new Option(choice, choice)));
    select.value = row.shown;
    select.addEventListener("change", () => set(select.value));
    element.append(select);
  } else if (row.cell === "button") {
    const button = document.createElement("button");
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
  $("pane").replaceChildren(...(settings.rows || []).map(rowElement));
  const sheet = state.sheet;
  $("sheet").hidden = !sheet;
  if (!sheet) return;
  $("sheet-title").textContent = `${sheet.kind || "sheet"}: ${sheet.title || ""}`;
  const buttons = (sheet.buttons || []).map((title, index) => {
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

// --- the plot, the console, the log and the script ---------------------------------------------

function drawPlot() {
  const canvas = $("plot");
  const context = canvas.getContext("2d");
  const { width, height } = canvas;
  context.clearRect(0, 0, width, height);
  const end = state.time, start = end - PLOT_SECONDS;
  const x = (t) => ((t - start) / PLOT_SECONDS) * width;
  const y = (level) => height - 10 - Math.min(Math.max(level, 0), 1) * (height - 20);
  context.strokeStyle = "#333";
  context.fillStyle = "#888";
  context.font = "10px sans-serif";
  for (let level = 0; level <= 1; level += 0.25) {
    context.beginPath(); context.moveTo(0, y(level)); context.lineTo(width, y(level)); context.stroke();
    context.fillText(level.toFixed(2), 2, y(level) - 2);
  }
  for (let ago = 10; ago < PLOT_SECONDS; ago += 10)
    context.fillText(`-${ago} s`, x(end - ago) - 10, height - 1);
  // Handled events in yellow, unhandled ones in grey.
  for (const event of state.events || []) {
    if (event.t === null || event.t < start) continue;
    context.strokeStyle = context.fillStyle = event.handled ? "#fc6" : "#777";
    context.beginPath(); context.moveTo(x(event.t), 0); context.lineTo(x(event.t), height); context.stroke();
    context.fillText(event.listener.split(".").pop(), x(event.t) + 2, 10);
  }
  const levels = state.levels || [], times = state.levelTimes || [];
  context.strokeStyle = "#6cf";
  context.lineWidth = 2;
  context.beginPath();
  let previous = null;
  for (let i = 0; i < levels.length; ++i) {
    if (typeof levels[i] !== "number") continue;
    if (times[i] >= start) {
      if (previous === null) context.moveTo(0, y(levels[i]));
      else context.lineTo(x(times[i]), y(previous));
      context.lineTo(x(times[i]), y(levels[i]));
    }
    previous = levels[i];
  }
  // Before any level set in sight, and after the last, the level is what it was.
  if (previous === null) previous = typeof state.brightness === "number" ? state.brightness : 0;
  if (!levels.length || times[times.length - 1] < start) context.moveTo(0, y(previous));
  context.lineTo(width, y(previous));
  context.stroke();
  context.lineWidth = 1;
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

setUpScreen();
setUpControls();
listen();
