// The page's only way to change the device: each action is a halvio line the server runs as a
// script would. Lines go to the server one after another, in order; finger moves not yet sent
// are merged into the latest. A line that holds words the person chose (a row, a value, a
// title) goes as its words, which the server quotes as a script does. A refusal is told on the
// status line; each call resolves to the server's reply.
import { REPLAY, showStatus } from "./dom.js";

export async function post(path, body) {
  const response = await fetch(path, {
    method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(await response.text());
  return response.json();
}

const queue = [];
let sending = false;

export function send(line) {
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

export function sendWords(...words) {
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
