// The device's page: draws what the state shows, and turns every action into a halvio line that
// the server runs as a script would (line-sender.js). Nothing here changes the device any other
// way. In replay mode (halvio show) it draws the states of a trace instead, at the moment the
// person chooses (replay.js). Each part of the page is a module of its own: the phone's screen
// (phone.js), the controls (controls.js), the Settings pane (settings-pane.js), the plot
// (live-plot.js, replay-plot.js), the console and log (console.js), the recorded script
// (recorder.js); in a replay, the timeline (timeline.js), the line's story (line-detail.js) and
// the failure (failure-box.js).
import { REPLAY, showStatus } from "./dom.js";
import { appendLines, setUpCommandLine } from "./console.js";
import { drawControls, fillProfile, setUpControls } from "./controls.js";
import { post } from "./line-sender.js";
import { drawLivePlot } from "./live-plot.js";
import { drawPhone, setUpScreen } from "./phone.js";
import { showRecorded, setUpRecorder } from "./recorder.js";
import { openTrace } from "./replay.js";
import { drawSettings } from "./settings-pane.js";

// What the latest update gave: the state, the profile (null until the first, and again after a
// new boot, so that the boot's choices are filled from the new one), whether the clock runs.
let state = null;
let profile = null;
let live = true;

// The state's keys as the server names them, sent with each update as the releases are; the page
// reads the state by its own names for them. A replay reads its trace's states as they were kept.
let stateNames = null;
const named = (raw) => !stateNames || !raw || raw.error ? raw : Object.fromEntries(
  Object.entries(stateNames).filter(([, key]) => Object.hasOwn(raw, key)).map(([name, key]) => [name, raw[key]]));

function update(message) {
  const fresh = profile === null;
  stateNames = message.stateNames || null;
  state = named(message.state);
  profile = message.profile;
  live = message.live;
  if (fresh) fillProfile(profile, message.releases || []);
  showRecorded(message.script);
  appendLines("console", message.console);
  appendLines("log", message.log);
  if (!state || state.error) {
    showStatus(state ? state.error : "no state");
    return;
  }
  drawPhone(state, profile);
  drawControls(state, profile, live);
  drawSettings(state);
  drawLivePlot(state, profile);
  document.body.dataset.time = String(state.time);
}

function listen() {
  const events = new EventSource("/events");
  events.onmessage = (event) => update(JSON.parse(event.data));
  events.onerror = () => showStatus("the device's updates stopped; retrying…");
  events.onopen = () => showStatus("");
}

// A page opened (or reloaded) goes live: a pause belongs to the page that made it.
async function goLive() {
  await post("/clock", { live: true });
  listen();
}

setUpScreen();
setUpControls({ now: () => ({ state, live }), onBoot: () => { profile = null; } });
setUpRecorder();
setUpCommandLine();
if (REPLAY) openTrace();
else goLive();
