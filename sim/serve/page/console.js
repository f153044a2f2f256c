// The console and the device's log: live, what the device printed and logged is appended as it
// comes, and the command line runs a halvio line with its answer printed in the console; in a
// replay, they hold what was printed and logged up to the moment.
import { $ } from "./dom.js";
import { send } from "./line-sender.js";

const KEPT = 200000, TRIMMED = 150000; // characters a box holds before it drops its oldest
const REPLAYED = 2000; // lines a replay shows up to its moment

// Lines added at the end of a box (emptied first where reset), which follows them while it
// stands at its end.
export function appendLines(id, lines, reset) {
  const pre = $(id);
  if (reset) pre.textContent = "";
  if (!lines.length) return;
  const atEnd = pre.scrollTop + pre.clientHeight >= pre.scrollHeight - 4;
  pre.textContent += lines.map((line) => line + "\n").join("");
  const text = pre.textContent;
  if (text.length > KEPT) pre.textContent = text.slice(text.length - TRIMMED);
  if (atEnd) pre.scrollTop = pre.scrollHeight;
}

// The last lines of a box up to the moment, lines[0, end).
export function showLinesTo(id, lines, end) {
  $(id).textContent = lines.slice(Math.max(0, end - REPLAYED), end).join("\n");
}

export function setUpCommandLine() {
  $("command").addEventListener("submit", async (event) => {
    event.preventDefault();
    const line = $("line").value;
    $("line").value = "";
    const reply = await send(line);
    appendLines("console", ["$ " + line,
      reply.ok ? (reply.answer === null ? "" : typeof reply.answer === "string"
        ? reply.answer : JSON.stringify(reply.answer, null, 1)) : "error: " + reply.error]);
  });
}
