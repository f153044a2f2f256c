// The live page's plot of the backlight level: the run since boot, or its last minute once it is
// longer; nothing before the device's clock started (at its boot), nothing after now (but in its
// first seconds).
import { $ } from "./dom.js";
import { LevelPlot, secondsText } from "./level-plot.js";

const PLOT_SECONDS = 60, PLOT_LEAST = 10;
let plot = null;

export function drawLivePlot(state, profile) {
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
