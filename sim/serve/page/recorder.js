// The recorded script: every line the page sent, as the server records them, shown as they come
// and saved from the server with or without the expect lines it adds.
import { $ } from "./dom.js";
import { appendLines } from "./console.js";

// script: an update's {lines, reset}, the lines recorded since the last (all of them, after a
// reset).
export function showRecorded(script) {
  appendLines("script", script.lines, script.reset);
}

export function setUpRecorder() {
  $("with-expect").addEventListener("change", (event) => {
    $("save").href = event.target.checked ? "/script?expect=1" : "/script";
  });
}
