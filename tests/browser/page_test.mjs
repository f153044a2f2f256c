// The page of halvio serve in a real browser (Debian's chromium, headless, driven by Playwright):
// what a person does with the mouse reaches the device, and what the device does shows on the
// page. Each check compares the page with the device's own state, so a page that stops
// following the device fails. A screenshot of each state is kept in OUTDIR.
// Run as: node page_test.mjs HALVIO OUTDIR [TWEAK FILTER]: with a developer's tweak and its
// filter plist, its console lines are looked for on the page too.
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";
import { LIMIT, docsScreenshot, launchChromium, startHalvio } from "./halvio_browser.mjs";

const [halvio, outdir, tweak, filter] = process.argv.slice(2);

const startServer = (...options) => startHalvio(halvio, "serve", ...options);

rmSync(outdir, { recursive: true, force: true });
mkdirSync(outdir, { recursive: true });

const { server, address } = await startServer("--profile", "apps=com.example.game,com.example.mail");
const browser = await launchChromium();
let step = 0;

async function deviceState() {
  const response = await fetch(address + "state");
  return (await response.json()).state;
}

async function deviceRun(line) {
  const response = await fetch(address + "command", {
    method: "POST", headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ line }),
  });
  const reply = await response.json();
  assert.ok(reply.ok, `${line}: ${reply.error}`);
}

// Waits until the check holds of the device's state and the page, or fails naming what.
async function until(what, check) {
  const deadline = Date.now() + LIMIT;
  let last = null;
  while (Date.now() < deadline) {
    last = await check(await deviceState());
    if (last === true) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`the page never showed ${what} (last: ${JSON.stringify(last)})`);
}

async function shot(page, name) {
  step += 1;
  await page.screenshot({ path: join(outdir, `${String(step).padStart(2, "0")}-${name}.png`), fullPage: true });
}

const shownLevel = (page) => page.locator("#level").textContent();
const levelText = (state) => state.brightness.toFixed(3);

// What a developer's tweak prints shows in the console and in the device's log, on a device of
// its own whose root holds the tweak.
async function consoleAndLog() {
  const root = mkdtempSync(join(tmpdir(), "halvio-page-"));
  const libraries = join(root, "Library/MobileSubstrate/DynamicLibraries");
  mkdirSync(libraries, { recursive: true });
  copyFileSync(tweak, join(libraries, "HalvioTestTweak.dylib"));
  copyFileSync(filter, join(libraries, "HalvioTestTweak.plist"));
  const other = await startServer("--root", root);
  try {
    const page = await browser.newPage({ viewport: { width: 1300, height: 1100 } });
    await page.goto(other.address);
    await page.fill("#line", "activator send test.print");
    await page.press("#line", "Enter");
    const shows = async (id, text) => (await page.locator(id).textContent()).includes(text);
    const deadline = Date.now() + LIMIT;
    while (!(await shows("#console", "SpringBoard: printed by a listener") &&
             await shows("#console", "handled") &&
             await shows("#log", "SpringBoard: printed by a listener"))) {
      assert.ok(Date.now() < deadline, "the page never showed the tweak's console lines");
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    await shot(page, "console");
  } finally {
    other.server.kill("SIGTERM");
    rmSync(root, { recursive: true, force: true });
  }
}

try {
  const page = await browser.newPage({ viewport: { width: 1300, height: 1100 } });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(address);

  // Boot: the phone at its size, the level shown.
  await until("the booted phone", async (state) =>
    state.booted && (await shownLevel(page)) === levelText(state) || await shownLevel(page));
  const box = await page.locator("#screen").boundingBox();
  assert.deepEqual([Math.round(box.width), Math.round(box.height)], [375, 667]);
  await shot(page, "booted");

  // The Activator button shows the overlay, at its frame.
  await page.click("#send-halvio");
  await until("the overlay", async (state) =>
    state.overlay?.visible === true &&
    (await page.locator("#overlay").getAttribute("data-visible")) === "true" || state.overlay);
  const overlay = await page.locator("#overlay").boundingBox();
  assert.equal(Math.round(overlay.width), 375);
  await shot(page, "overlay");

  // A swipe to the right raises the level, on the device and on the page. The clock stands
  // for it, so that a machine too busy to move the mouse in time cannot make it a long press.
  await page.click("#clock-toggle");
  await until("the clock paused", async () => (await page.locator("#clock-toggle").textContent()) === "Go live");
  const before = (await deviceState()).brightness;
  await page.mouse.move(box.x + 100, box.y + 300);
  await page.mouse.down();
  await page.mouse.move(box.x + 160, box.y + 300, { steps: 6 });
  await page.mouse.up();
  await until("the raised level", async (state) =>
    state.brightness > before && (await shownLevel(page)) === levelText(state) ||
    [state.brightness, await shownLevel(page)]);
  await shot(page, "swiped");

  // Live again, a finger held still is a long press: the overlay goes.
  await page.click("#clock-toggle");
  await page.mouse.move(box.x + 200, box.y + 400);
  await page.mouse.down();
  await until("the overlay gone", async (state) =>
    state.overlay?.visible === false &&
    (await page.locator("#overlay").getAttribute("data-visible")) === "false" || state.overlay);
  await page.mouse.up();
  await shot(page, "held");

  // A level set elsewhere shows on the page too.
  await deviceRun("brightness 0.8");
  await until("the level set by a script line", async (state) =>
    (await shownLevel(page)) === "0.800" || await shownLevel(page));

  // The switch turns the extension off; the open pane redraws.
  await page.click("#open-pane");
  const enabled = page.locator('[data-row="Enabled"] input');
  await until("the pane", async (state) => state.settings?.open === true && await enabled.count() === 1);
  assert.equal(await enabled.isChecked(), true);
  await page.click("#switch-toggle");
  await until("the pane redrawn with the switch off", async (state) =>
    state.switch["com.tovalde.lumastep"] === "off" && state.settings.reloads >= 1 &&
    (await page.locator("#switch-state").textContent()) === "off" &&
    (await enabled.isChecked()) === false || [state.switch, state.settings.reloads]);
  await shot(page, "switched-off");

  // A row edited on the page changes the settings file.
  const alpha = page.locator('[data-row="Overlay Alpha"] input[type=number]');
  await alpha.fill("0.3");
  await alpha.press("Enter");
  await until("the file with the new alpha", async (state) =>
    state.settingsFile?.setAlpha === 0.3 &&
    (await page.locator('[data-row="Overlay Alpha"] input[type=number]').inputValue()) === "0.3" ||
    state.settingsFile);
  await shot(page, "row-edited");

  // The follow button presents its sheet over the pane; its cancel button answers it.
  await page.click('[data-row="Follow @tovalde"] button');
  await until("the sheet", async (state) =>
    state.sheet?.title === "Follow @tovalde" && await page.locator("#sheet").isVisible() &&
    (await page.locator("#sheet-buttons button").allTextContents()).join() === state.sheet.buttons.join() ||
    state.sheet);
  await shot(page, "sheet");
  await docsScreenshot(page, "serve-page.png");
  await page.click("#sheet-buttons button >> text=Cancel");
  await until("the sheet gone", async (state) =>
    state.sheet === null && !(await page.locator("#sheet").isVisible()) || state.sheet);

  // The lock and the orientation, from the controls, show on the phone.
  await page.click("button[data-line=lock]");
  await page.selectOption("#orient", "3");
  await until("the locked phone on its side", async (state) => {
    const screen = await page.locator("#screen").boundingBox();
    return state.locked === true && state.interfaceOrientation === 3 &&
      await page.locator("#lock").isVisible() && Math.round(screen.width) === 667 ||
      [state.locked, state.interfaceOrientation, screen.width];
  });
  await shot(page, "locked-sideways");
  await page.click("button[data-line=unlock]");
  await page.selectOption("#orient", "1");
  await until("the unlocked upright phone", async (state) =>
    state.locked === false && state.interfaceOrientation === 1 &&
    !(await page.locator("#lock").isVisible()) || [state.locked, state.interfaceOrientation]);

  // The saved script replays to the very state the device is in.
  await page.click("#clock-toggle");
  await until("the clock paused", async () => (await page.locator("#clock-toggle").textContent()) === "Go live");
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
  const saved = join(outdir, "recorded.halvio");
  await download.saveAs(saved);
  const live = await deviceState();
  const script = readFileSync(saved, "utf8");
  assert.match(script, /^expect brightness == 0\.8/m);
  writeFileSync(saved + ".with-state", script + "state\n");
  const replay = spawnSync(halvio, ["--json", "run", saved + ".with-state"], { encoding: "utf8" });
  assert.equal(replay.status, 0, replay.stderr);
  const replayed = JSON.parse(replay.stdout.trim().split("\n").pop()).state;
  assert.deepEqual(replayed, live);
  await shot(page, "saved");

  if (tweak) await consoleAndLog();
  assert.deepEqual(errors, []);
  console.log("1 passed, 0 failed");
} catch (error) {
  console.error(error);
  console.log("0 passed, 1 failed");
  process.exitCode = 1;
} finally {
  await browser.close();
  server.kill("SIGTERM");
}
