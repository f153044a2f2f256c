// The phone's screen: drawn from the state (its size and turn, the backlight, what is in front,
// the lock, the overlay, an alert, a banner, the addresses opened), and, live, a pointer on it is
// one finger.
import { $, REPLAY } from "./dom.js";
import { send } from "./line-sender.js";

const ROTATION = { 1: 0, 2: 180, 3: 90, 4: -90 };
const BANNER_SECONDS = 4;

let bannersSeen = -1;
let bannerTimer = null;

// From iOS 8 on the screen's bounds turn with the interface, and the phone is drawn as it is
// held; before, the bounds stay upright and the whole phone turns. bannerPosted: in a replay,
// the virtual time the latest banner was posted at (null: none).
export function drawPhone(state, profile, bannerPosted = null) {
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
  drawFront(state, profile);
  $("lock").style.display = state.locked ? "flex" : "none";
  drawOverlay(state);
  drawAlert(state);
  drawBanner(state, bannerPosted);
  drawOpened(state);
}

function drawFront(state, profile) {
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

function drawOverlay(state) {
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
function drawOpened(state) {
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

function drawAlert(state) {
  const alert = state.alert;
  $("alert").style.display = alert && alert.visible ? "block" : "none";
  if (!alert) return;
  $("alert-title").textContent = alert.title || "";
  $("alert-message").textContent = alert.message || "";
}

// A banner shows for a few seconds once it is posted. In a replay, the latest banner shows at
// the moments within as many seconds of virtual time after the line that posted it.
function drawBanner(state, bannerPosted) {
  const banners = state.banners || [];
  if (REPLAY) {
    const latest = banners[banners.length - 1];
    const shown = latest && bannerPosted !== null && state.time - bannerPosted < BANNER_SECONDS;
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

export function setUpScreen() {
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
