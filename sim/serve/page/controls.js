// The controls beside the phone (Activator, SpringBoard, Flipswitch, the clock, a new boot) and
// the Settings pane's heart: each sends its halvio line. They show what the state holds: what is
// in front, the orientation, the switch, the clock; a new boot's choices start at the profile.
import { $, REPLAY, showStatus } from "./dom.js";
import { post, send, sendWords } from "./line-sender.js";

const SWITCH = "com.tovalde.lumastep";
const HOLD_MS = 600; // a press on the heart this long is its long press

// live: whether the clock runs on its own, or waits to be stepped.
export function drawControls(state, profile, live) {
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
  $("switch-state").textContent = switches[SWITCH] || "not loaded";
  $("clock-toggle").textContent = live ? "Pause" : "Go live";
  $("step").disabled = live || REPLAY;
  $("time").textContent = state.time.toFixed(3);
}

// A new boot's choices as the profile stands. releases: the device's own table, as the server
// gives it with each update; a replay, with no device to ask, gives none and shows the trace's
// own release.
export function fillProfile(profile, releases) {
  const shown = releases.length ? releases : [profile.release];
  $("release").replaceChildren(...shown.map((r) => new Option(r, r)));
  $("release").value = shown.includes(profile.release) ? profile.release : "9.3";
  $("idiom").value = profile.idiom === 1 ? "pad" : "phone";
  $("screen-size").value = `${profile.screen[0]}x${profile.screen[1]}`;
  $("apps-list").value = profile.apps.join(",");
}

// now(): the page's latest {state, live}; onBoot(): a new device was asked for, whose profile
// the next update brings.
export function setUpControls({ now, onBoot }) {
  document.querySelectorAll("button[data-line]").forEach((button) => {
    button.addEventListener("click", () => send(button.dataset.line));
  });
  $("front").addEventListener("change", (event) => sendWords("front", event.target.value));
  $("orient").addEventListener("change", (event) => send("orient " + event.target.value));
  $("switch-toggle").addEventListener("click", () => {
    const switches = now().state.switch || {};
    send("switch set " + (switches[SWITCH] === "on" ? "off" : "on"));
  });
  $("clock-toggle").addEventListener("click", async () => {
    await post("/clock", { live: !now().live });
  });
  $("step").addEventListener("click", () => sendWords("wait", $("step-seconds").value));
  $("boot").addEventListener("click", async () => {
    const settings = [`ios=${$("release").value}`, `idiom=${$("idiom").value}`,
      `screen=${$("screen-size").value}`];
    if ($("apps-list").value.trim()) settings.push(`apps=${$("apps-list").value.trim()}`);
    showStatus("booting…");
    const reply = await post("/boot", { settings });
    showStatus(reply.ok ? "" : "boot: " + reply.error);
    onBoot();
  });
  const heart = $("heart");
  let held = null;
  heart.addEventListener("pointerdown", () => {
    held = setTimeout(() => { held = null; send("settings hold heart"); }, HOLD_MS);
  });
  heart.addEventListener("pointerup", () => {
    if (held === null) return;
    clearTimeout(held);
    held = null;
    send("settings tap heart");
  });
}
