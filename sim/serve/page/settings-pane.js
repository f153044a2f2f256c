// The Settings pane as the state gives it: its rows (switches, sliders, choices, buttons, links
// with the rows they hold), where it stands, the heart, and a sheet it shows. Each control sends
// its halvio line. The pane is drawn again only when what it shows changed.
import { $ } from "./dom.js";
import { send, sendWords } from "./line-sender.js";

let shownPane = "";
let paneControls = 0; // the pane's controls drawn so far, for their ids

function rowElement(row) {
  const element = document.createElement("div");
  if (row.cell === "group") {
    element.className = "group";
    element.textContent = row.label;
    return element;
  }
  element.className = "row";
  element.dataset.row = row.id;
  const label = document.createElement(row.cell === "link" || row.cell === "text" ? "span" : "label");
  label.textContent = row.label;
  const id = `pane-control-${++paneControls}`;
  if (label.tagName === "LABEL") label.htmlFor = id;
  element.append(label);
  const set = (value) => sendWords("settings", "set", row.id, value);
  if (row.cell === "switch") {
    const box = document.createElement("input");
    box.id = id;
    box.type = "checkbox";
    box.checked = row.value === true;
    box.addEventListener("change", () => set(box.checked ? "on" : "off"));
    element.append(box);
  } else if (row.cell === "slider") {
    // The state gives the ends the slider holds its value to.
    const input = (inputId, type) => Object.assign(document.createElement("input"),
      { id: inputId, type, min: row.min, max: row.max, step: "any", value: row.value });
    const range = input(id, "range");
    const number = input(id + "-number", "number");
    const numberLabel = document.createElement("label");
    numberLabel.className = "hidden-label";
    numberLabel.htmlFor = number.id;
    numberLabel.textContent = `${row.label} (number)`;
    range.addEventListener("change", () => set(range.value));
    number.addEventListener("change", () => set(number.value));
    element.append(range, numberLabel, number);
  } else if (row.cell === "choice") {
    const select = document.createElement("select");
    select.id = id;
    select.replaceChildren(...row.choices.map((choice) => new Option(choice, choice)));
    select.value = row.shown;
    select.addEventListener("change", () => set(select.value));
    element.append(select);
  } else if (row.cell === "button") {
    const button = document.createElement("button");
    button.id = id;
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

export function drawSettings(state) {
  const settings = state.settings || {};
  const key = JSON.stringify([settings.rows, settings.open, state.sheet]);
  if (key === shownPane) return;
  shownPane = key;
  $("settings-place").textContent = settings.open ? `· ${settings.place} · reloads ${settings.reloads}` : "";
  $("heart").hidden = !(settings.heart && settings.heart.frame);
  paneControls = 0;
  $("pane").replaceChildren(...(settings.rows || []).map(rowElement));
  const sheet = state.sheet;
  $("sheet").hidden = !sheet;
  if (!sheet) return;
  drawSheetContent(sheet);
  // A compose view answers with Post or Cancel.
  const titles = sheet.kind === "compose" ? ["Post"] : sheet.buttons || [];
  const buttons = titles.map((title, index) => {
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

// What a sheet holds: a compose view's service, text and addresses, a share sheet's items.
function drawSheetContent(sheet) {
  const heading = sheet.kind === "compose" ? `compose (${sheet.service || ""})` : sheet.kind || "sheet";
  $("sheet-title").textContent = `${heading}: ${sheet.title || ""}`;
  $("sheet-text").textContent = sheet.text || "";
  const items = sheet.kind === "compose" ? sheet.urls || [] : sheet.items || [];
  $("sheet-items").replaceChildren(...items.map((item) => {
    const element = document.createElement("li");
    element.textContent = typeof item === "string" ? item : JSON.stringify(item);
    return element;
  }));
}
