// What every part of the page shares: its elements by id, the mode it was opened in (live, or
// replaying a trace under halvio show), and the status line at its top.

export const $ = (id) => document.getElementById(id);

export const REPLAY = document.body.dataset.mode === "replay";

export function showStatus(text) { $("status").textContent = text; }
