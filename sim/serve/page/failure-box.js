// The box above the trace page's plot that tells how the run failed, with a way to the failing
// line; or, where the trace cannot be read, why it cannot be shown, in the place of the run.
import { $, showStatus } from "./dom.js";
import { failureText } from "./line-detail.js";

// trace: as the reader gives it; onGo(index): the person asked for the failing line.
export function drawFailure(trace, onGo) {
  const failed = trace.failed === null ? null : trace.entries[trace.failed];
  $("failure").hidden = !failed;
  if (!failed) return;
  $("failure-text").textContent = failureText(failed);
  $("failure-go").onclick = () => onGo(trace.failed);
}

// A trace the page cannot read is told as plainly as a failure.
export function refuseTrace(message) {
  showStatus("cannot open the trace");
  $("failure").hidden = false;
  $("failure").classList.add("unreadable");
  $("failure-text").textContent = `This trace cannot be shown: ${message}`;
  $("failure-go").hidden = true;
  document.title = "a trace that cannot be shown · halvio show";
  document.body.dataset.ready = "refused";
}
