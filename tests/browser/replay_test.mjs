// Traces and the report in a real browser (Debian's chromium, headless, driven by Playwright),
// and the live page's controls and drawing. Run as:
// node replay_test.mjs HALVIO OUTDIR CASE [TWEAK FILTER], with the test tweak and its filter for
// the report's console, and CASE one of:
//   replay  a failing run's trace opens at its failure; at three moments the page shows what
//           `state` printed there; the plot draws the levels, its labels apart
//   report  the matrix's report groups its rows by script and result, draws each row's levels
//           from the level at boot to the last, links each trace into the viewer, filters by
//           result, and sends no request
//   controls every control of the live page has an accessible name; the overlay shows as a faint
//           layer; a reload and a new boot end a pause; opened addresses and sheets shown
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import assert from "node:assert/strict";
import { LIMIT, docsScreenshot, launchChromium, startHalvio, until } from "./halvio_browser.mjs";

const [halvioPath, outdir, which, tweak, filter] = process.argv.slice(2);
const halvio = resolve(halvioPath);

mkdirSync(outdir, { recursive: true });
const folder = mkdtempSync(join(tmpdir(), "halvio-replay-"));

// A halvio server (serve or show) on a free port.
const startServer = (...args) => startHalvio(halvio, ...args);

function halvioRun(...args) {
  return spawnSync(halvio, args, { encoding: "utf8", cwd: folder, timeout: 600_000 });
}

// --- replay ------------------------------------------------------------------------------------

// Three events at one moment (labels that would overlap), a swipe, the timer, then a failure.
const SCRIPT = `device ios=8.2 apps=com.example.game
defaults write com.tovalde.halviopro lumaStep -bool true
boot
activator send com.tovalde.halviopro
state
touch down 100 400
touch move 140 400
touch move 170 400
touch up
activator send com.tovalde.brightnesslistener.up
activator send com.tovalde.brightnesslistener.down
activator send com.tovalde.brightnesslistener.up
state
wait 2.5
front com.example.game
lock
state
wait 5
expect overlay.visible == true
`;

// What the page shows, read off it as a person would see it, and the state it says it drew.
async function shown(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const visible = (id) => getComputedStyle($(id)).display !== "none";
    return {
      level: $("level").textContent,
      time: $("time").textContent,
      overlay: $("overlay").dataset.visible === "true",
      front: visible("app") ? $("app").textContent : null,
      locked: visible("lock"),
      switch: $("switch-state").textContent,
      state: JSON.parse($("state-json").textContent),
      hash: location.hash,
    };
  });
}

function assertShows(view, state, where) {
  assert.deepEqual(view.state, state, `${where}: the state drawn`);
  assert.equal(view.level, state.brightness.toFixed(3), `${where}: the level`);
  assert.equal(view.time, state.time.toFixed(3), `${where}: the time`);
  assert.equal(view.overlay, state.overlay?.visible === true, `${where}: the overlay`);
  assert.equal(view.front, state.front, `${where}: the front application`);
  assert.equal(view.locked, state.locked, `${where}: the lock`);
  assert.equal(view.switch, state.switch["com.tovalde.lumastep"], `${where}: the switch`);
}

// What the plot drew: its stretch, the area its line is drawn in, the line's points and the
// levels it says it drew, its labels' boxes and the cursor.
async function plotDrawn(page) {
  return page.evaluate(() => {
    const svg = document.getElementById("plot");
    const line = document.getElementById("plot-levels");
    const cursor = document.getElementById("plot-cursor");
    return {
      start: Number(svg.dataset.start), end: Number(svg.dataset.end),
      area: JSON.parse(svg.dataset.area), width: svg.viewBox.baseVal.width,
      drawn: line ? JSON.parse(line.dataset.points) : [],
      points: line ? line.getAttribute("points").split(" ").map((pair) => pair.split(",").map(Number)) : [],
      labels: [...svg.querySelectorAll("text")].map((text) => {
        const box = text.getBBox();
        return { text: text.textContent, x: box.x, y: box.y, width: box.width, height: box.height };
      }),
      cursor: cursor ? Number(cursor.dataset.x) : null,
    };
  });
}

// The plot spans the run, from boot to its last line, and holds every level the run set at its
// time, from the level at boot: nothing is drawn before boot, the line runs to the end, the
// cursor stands at the moment, and every label sits outside the line's area (so the line never
// crosses one) and apart from the others, with room between two names.
async function assertPlot(page, run, moment, where) {
  const plot = await plotDrawn(page);
  assert.deepEqual([plot.start, plot.end], [run.boot, run.end], `${where}: the plot spans the run`);
  assert.deepEqual(plot.drawn, run.levels, `${where}: the levels drawn`);
  const [x0, y0, x1, y1] = plot.area;
  const x = (t) => x0 + ((t - run.boot) / (run.end - run.boot)) * (x1 - x0);
  const y = (level) => y1 - Math.min(Math.max(level, 0), 1) * (y1 - y0);
  const near = (a, b) => Math.abs(a - b) < 0.01;
  assert.ok(near(plot.points[0][0], x0) && near(plot.points[0][1], y(run.startLevel)),
    `${where}: the line starts at boot, at the level then: ${plot.points[0]}`);
  const last = plot.points[plot.points.length - 1];
  assert.ok(near(last[0], x1) && near(last[1], y(run.levels[run.levels.length - 1][1])),
    `${where}: the line runs to the last line at the last level: ${last}`);
  assert.ok(plot.points.every(([px]) => px >= x0 - 0.01 && px <= x1 + 0.01), `${where}: nothing drawn outside the run`);
  for (const [t, level] of run.levels)
    assert.ok(plot.points.some(([px, py]) => near(px, x(t)) && near(py, y(level))),
      `${where}: no point drawn at ${t} s, level ${level}`);
  assert.equal(plot.cursor, moment, `${where}: the cursor`);
  assertLabels(plot, where);
  return plot;
}

function assertLabels(plot, where) {
  const [x0, y0, x1, y1] = plot.area;
  for (const label of plot.labels) {
    assert.ok(label.x >= 0 && label.x + label.width <= plot.width, `${where}: ${label.text} is cut off`);
    const inside = label.x < x1 && label.x + label.width > x0 && label.y < y1 && label.y + label.height > y0;
    assert.ok(!inside, `${where}: ${label.text} is inside the line's area`);
  }
  for (let i = 0; i < plot.labels.length; ++i)
    for (let j = i + 1; j < plot.labels.length; ++j) {
      const [a, b] = [plot.labels[i], plot.labels[j]];
      const apart = a.x + a.width + 2 <= b.x || b.x + b.width + 2 <= a.x ||
        a.y + a.height <= b.y || b.y + b.height <= a.y;
      assert.ok(apart, `${where}: labels ${a.text} and ${b.text} overlap or touch`);
    }
}

// Zoom and pan by the keys, the wheel and a drag, always within the run; a click on the plot
// goes to the moment there.
async function zoomAndPan(page, run) {
  const span = async () => { const plot = await plotDrawn(page); return [plot.start, plot.end]; };
  const whole = run.end - run.boot;
  await page.locator("#plot").focus();
  await page.keyboard.press("+");
  let [from, to] = await span();
  assert.ok(Math.abs(to - from - whole / 2) < 1e-9, `+ halves the stretch: ${from}..${to}`);
  assert.ok(from >= run.boot && to <= run.end);
  await page.keyboard.press("ArrowLeft");
  const [left] = await span();
  assert.ok(left < from || from === run.boot, "← moves the stretch earlier");
  await page.keyboard.press("0");
  assert.deepEqual(await span(), [run.boot, run.end], "0 shows the whole run");
  const box = await page.locator("#plot").boundingBox();
  await page.mouse.move(box.x + box.width * 0.25, box.y + box.height / 2);
  await page.mouse.wheel(0, -400);
  await until("the wheel zooms in", async () => { const [a, b] = await span(); return b - a < whole * 0.7 || [a, b]; });
  [from, to] = await span();
  await page.mouse.move(box.x + box.width * 0.75, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.5, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  const [later, laterEnd] = await span();
  assert.ok(later > from && Math.abs(laterEnd - later - (to - from)) < 1e-9 && laterEnd <= run.end + 1e-9,
    `a drag to the left moves later along the run: ${from}..${to} to ${later}..${laterEnd}`);
  assertLabels(await plotDrawn(page), "zoomed");
  await page.locator("#plot-whole").click();
  assert.deepEqual(await span(), [run.boot, run.end]);
  // A click at the plot's first quarter: the last line carried out by then.
  const plot = await plotDrawn(page);
  const [x0, , x1] = plot.area;
  const t = run.boot + (run.end - run.boot) * 0.25;
  const px = box.x + ((x0 + (t - run.boot) / (run.end - run.boot) * (x1 - x0)) / plot.width) * box.width;
  await page.mouse.click(px, box.y + box.height / 2);
  await until("the click's moment", async () => (await page.evaluate(() => location.hash)) === "#t=0.000" || await page.evaluate(() => location.hash));
}

// A trace whose run was killed mid-line plays up to its last whole line.
async function cutShort(browser, lastPrinted) {
  const lines = readFileSync(join(folder, "s.halviotrace"), "utf8").trim().split("\n");
  const whole = lines.findIndex((line) => JSON.parse(line).n === lastPrinted.line);
  const cut = join(folder, "cut.halviotrace");
  writeFileSync(cut, lines.slice(0, whole + 1).join("\n") + "\n" + lines[whole + 1].slice(0, 40));
  const { server, address } = await startServer("show", cut);
  try {
    const page = await browser.newPage({ viewport: { width: 1300, height: 1300 } });
    await page.goto(address);
    await page.waitForSelector("body[data-ready=true]", { timeout: LIMIT });
    assertShows(await shown(page), lastPrinted.state, "the end of a trace cut short");
    assert.match(await page.locator("#status").textContent(), /cut short/);
  } finally {
    server.kill("SIGTERM");
  }
}

async function replayCase(browser) {
  writeFileSync(join(folder, "s.halvio"), SCRIPT);
  const run = halvioRun("--json", "run", "--trace", "s.halviotrace", "s.halvio");
  assert.equal(run.status, 1, run.stderr);
  const answers = run.stdout.trim().split("\n").map((line) => JSON.parse(line));
  const printed = answers.filter((answer) => answer.command === "state");
  assert.equal(printed.length, 3);
  const failure = answers[answers.length - 1];
  const { server, address } = await startServer("show", join(folder, "s.halviotrace"));
  try {
    const page = await browser.newPage({ viewport: { width: 1300, height: 1300 } });
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));

    // Opened as is, a failing run's trace shows its failure.
    await page.goto(address);
    await page.waitForSelector("body[data-ready=true]", { timeout: LIMIT });
    assert.equal(await page.locator("#timeline li.current").getAttribute("value"), String(failure.line));
    assert.ok(await page.locator("#timeline li.current.failed").count() === 1);
    const told = await page.locator("#failure").textContent();
    assert.match(told, /expected: overlay\.visible == true/);
    assert.match(told, /it was: +false/);
    const atFailure = await shown(page);
    assert.equal(atFailure.hash, "#t=7.500");
    assert.equal(atFailure.overlay, false);
    await page.screenshot({ path: join(outdir, "replay-failure.png"), fullPage: true });
    await docsScreenshot(page, "trace-page.png", false);

    // The run as the plot must show it: from boot (no line before it moved the clock) to the
    // last line, five seconds after the last state printed, with every level the run set, from
    // the level at boot.
    assert.deepEqual(printed[0].state.levels, []);
    const last = printed[2].state;
    const run = { boot: 0, end: last.time + 5, startLevel: printed[0].state.brightness,
      levels: last.levels.map((level, i) => [last.levelTimes[i], level]) };
    await assertPlot(page, run, run.end, "at the failure");

    // Moment one, by the keyboard: Home, then a line at a time to the first state line.
    await page.locator("#scrubber").focus();
    await page.keyboard.press("Home");
    for (let i = 1; i < printed[0].line - 1; ++i) await page.keyboard.press("ArrowRight");
    let view = await shown(page);
    assert.equal(view.hash, `#t=0.000&line=${printed[0].line - 1}`);
    assertShows(view, printed[0].state, "after the overlay");
    await assertPlot(page, run, printed[0].state.time, "after the overlay");

    // Moment two, by the scrubber: the state line itself shows the state it printed.
    await page.locator("#scrubber").fill(String(printed[1].line - 1));
    view = await shown(page);
    assertShows(view, printed[1].state, "after the swipe and the steps");
    const plot = await assertPlot(page, run, printed[1].state.time, "after the swipe and the steps");
    assert.ok(plot.drawn.length >= 4, "the swipe and the steps are drawn");
    assert.ok(plot.labels.filter((label) => /halviopro|up|down/.test(label.text)).length >= 3,
      "the events' names are drawn");
    await page.screenshot({ path: join(outdir, "replay-steps.png"), fullPage: true });
    await zoomAndPan(page, run);

    // Moment three, by the address alone, as a moment is shared: a time names the last line
    // carried out by then, and the address stays as it was given.
    const shared = "#t=2.5";
    const other = await browser.newPage({ viewport: { width: 1300, height: 1300 } });
    await other.goto(address + shared);
    await other.waitForSelector("body[data-ready=true]", { timeout: LIMIT });
    view = await shown(other);
    assert.equal(view.hash, shared);
    assertShows(view, printed[2].state, "locked with the game in front");
    await assertPlot(other, run, printed[2].state.time, "locked with the game in front");
    await other.screenshot({ path: join(outdir, "replay-shared.png"), fullPage: true });
    await cutShort(browser, printed[2]);
    assert.deepEqual(errors, []);
  } finally {
    server.kill("SIGTERM");
  }
}

// --- report ------------------------------------------------------------------------------------

// A path as one word of a script, whatever it holds.
const quoted = (path) => `"${path.replaceAll("\\", "\\\\").replaceAll('"', '\\"')}"`;

// What the report shows: each script's groups with their rows, each row's cells, trace link and
// plot (the line's points, the levels it says it drew, its labels, the level at boot).
const reportShown = (tab) => tab.locator("section.script").evaluateAll((scripts) => scripts.map((script) => ({
  script: script.querySelector("h2").textContent,
  shown: getComputedStyle(script).display !== "none",
  groups: [...script.querySelectorAll("section.group")].map((group) => ({
    title: group.querySelector("h3").textContent,
    shown: getComputedStyle(group).display !== "none",
    rows: [...group.querySelectorAll("table.rows > tbody > tr")].map((row) => {
      const plot = row.querySelector("svg.levels");
      const line = plot?.querySelector("polyline");
      return {
        cells: [...row.cells].map((cell) => cell.textContent),
        trace: row.querySelector("a.trace")?.getAttribute("href") ?? null,
        link: row.querySelector("a.trace")?.textContent ?? null,
        plot: plot && {
          start: JSON.parse(plot.dataset.start),
          drawn: JSON.parse(line.dataset.points),
          points: line.getAttribute("points").split(" ").map((pair) => pair.split(",").map(Number)),
          labels: [...plot.querySelectorAll("text")].map((text) => text.textContent),
          title: plot.querySelector("title").textContent,
          width: plot.viewBox.baseVal.width,
        },
      };
    }),
  })),
})));

// The plot gives each level the same width, from the level at boot to the last, which reaches
// the right end of the line's area at the level the run ended on; a run that changed nothing is
// a flat line; the range is written beside it and in its title.
function assertRowPlot(plot, start, levels, where) {
  const steps = [start, ...levels];
  assert.equal(plot.start, start, `${where}: the level at boot`);
  const xs = [...new Set(plot.points.map(([x]) => x))];
  assert.equal(xs.length, steps.length + 1, `${where}: a step a level: ${xs}`);
  const widths = xs.slice(1).map((x, i) => x - xs[i]);
  assert.ok(widths.every((width) => Math.abs(width - widths[0]) < 0.02), `${where}: the steps' widths ${widths}`);
  const last = plot.points[plot.points.length - 1], before = plot.points[plot.points.length - 2];
  assert.ok(Math.abs(last[0] - before[0] - widths[0]) < 0.02 && last[1] === before[1],
    `${where}: the last level as wide as the others`);
  const low = Math.min(...steps), high = Math.max(...steps);
  const text = (level) => level.toFixed(3).replace(/0$/, "");
  assert.deepEqual(plot.labels, low === high ? [text(high), text(steps[steps.length - 1])]
    : [text(high), text(low), text(steps[steps.length - 1])], `${where}: the labels`);
  assert.match(plot.title, new RegExp(low === high && !levels.length ? "no level set" : `from ${text(low)} to ${text(high)}`));
  if (low === high) assert.ok(plot.points.every(([, y]) => y === plot.points[0][1]), `${where}: a flat line`);
}

async function reportCase(browser) {
  const tweaks = "/Library/MobileSubstrate/DynamicLibraries/HalvioTestTweak";
  writeFileSync(join(folder, "m.halvio"), `file put ${tweaks}.dylib ${quoted(resolve(tweak))}
file put ${tweaks}.plist ${quoted(resolve(filter))}
defaults write com.tovalde.halviopro lumaStep -bool true
boot
activator send com.tovalde.brightnesslistener.up
activator send test.print
expect springboardPrefs == null
`);
  writeFileSync(join(folder, "quiet.halvio"), "boot\nexpect brightness == 0.5\n");
  const run = halvioRun("matrix", "m.halvio", "quiet.halvio", "--releases", "7.1,8.2,9.3",
    "--idioms", "phone,pad", "--traces", "all", "--output", "report");
  assert.equal(run.status, 1, run.stdout + run.stderr);
  const kept = readFileSync(join(folder, "report", "results.json"), "utf8").trim().split("\n")
    .map((line) => JSON.parse(line));
  const page = join(folder, "report", "report.html");
  const tab = await browser.newPage();
  const requests = [];
  tab.on("request", (request) => requests.push(request.url()));
  const url = pathToFileURL(page).href;
  await tab.goto(url);
  assert.deepEqual(requests, [url], "the page asks for nothing but itself");
  assert.equal(await tab.title(), "2 scripts: 2 of 12 did not pass · halvio matrix");

  // Grouped by script, as given, then by result, what did not pass first.
  let shown = await reportShown(tab);
  const names = (group) => group.rows.map((row) => row.cells[0]);
  assert.deepEqual(shown.map((script) => [script.script, script.groups.map((group) => [group.title, names(group)])]), [
    ["m.halvio", [["failed expect (2)", ["8.2 phone", "8.2 pad"]], ["pass (4)", ["7.1 phone", "7.1 pad", "9.3 phone", "9.3 pad"]]]],
    ["quiet.halvio", [["pass (6)", ["7.1 phone", "7.1 pad", "8.2 phone", "8.2 pad", "9.3 phone", "9.3 pad"]]]],
  ]);
  for (const script of shown)
    for (const group of script.groups)
      for (const row of group.rows) {
        const where = `${script.script} ${row.cells[0]}`;
        const [release, idiom] = row.cells[0].split(" ");
        const own = kept.find((line) => line.script === script.script && line.release === release && line.idiom === idiom);
        // The row's levels as the run kept them, from the level at boot, the profile's.
        const levels = own.levels ?? [];
        assert.deepEqual(row.plot.drawn, levels.map((level, i) => [own.levelTimes[i], level]), `${where}: its levels`);
        assertRowPlot(row.plot, 0.5, levels, where);
        // Every row's trace is kept (--traces all), each linked into the viewer; a failed row's at
        // its failing line.
        const link = new URL(row.trace, "http://127.0.0.1/");
        assert.equal(link.pathname, "/view");
        const name = link.searchParams.get("trace");
        assert.equal(name, `traces/${script.script}/${row.cells[0].replace(" ", "-")}.halviotrace`);
        assert.ok(existsSync(join(folder, "report", name)), `${where}: its trace is there`);
        if (own.result === "pass") {
          assert.equal(row.link, "open at its end");
          continue;
        }
        assert.equal(link.hash, "#t=0.000&line=7");
        assert.equal(row.link, "open at line 7");
        assert.equal(row.cells[3], "7");
        assert.match(row.cells[4], /expected: springboardPrefs == null/);
        assert.match(row.cells[4], /actual: \{"SBBacklightLevel2":0\.5\}/);
        assert.match(row.cells[4], /SpringBoard: printed by a listener/);
      }
  // Its own style applies (its policy names it by its digest), and nothing else would.
  assert.equal(await tab.locator("section.group.failed-expect h3").evaluate((title) => getComputedStyle(title).color),
    "rgb(170, 0, 0)");
  await tab.screenshot({ path: join(outdir, "report.png"), fullPage: true });
  await docsScreenshot(tab, "report-page.png");

  // The filter by result, by the keyboard as by the mouse: a script without such rows goes too.
  const visible = async () => (await reportShown(tab)).filter((script) => script.shown)
    .map((script) => [script.script, script.groups.filter((group) => group.shown).map((group) => group.title)]);
  await tab.getByRole("radio", { name: "failed expect (2)" }).check();
  assert.deepEqual(await visible(), [["m.halvio", ["failed expect (2)"]]]);
  await tab.getByRole("radio", { name: "pass (10)" }).focus();
  await tab.keyboard.press("Space");
  assert.deepEqual(await visible(), [["m.halvio", ["pass (4)"]], ["quiet.halvio", ["pass (6)"]]]);
  await tab.getByRole("radio", { name: "every row that did not pass (2)" }).check();
  assert.deepEqual(await visible(), [["m.halvio", ["failed expect (2)"]]]);
  await tab.getByRole("radio", { name: "every row (12)" }).check();
  assert.equal((await visible()).length, 2);
  assert.deepEqual(requests, [url]);
}

// --- the live page -----------------------------------------------------------------------------

// The controls the accessibility tree shows with no name.
async function unnamedControls(page) {
  const session = await page.context().newCDPSession(page);
  const { nodes } = await session.send("Accessibility.getFullAXTree");
  const roles = new Set(["button", "checkbox", "slider", "spinbutton", "combobox", "textbox",
    "searchbox", "link", "radio", "switch", "listbox"]);
  return nodes.filter((node) => !node.ignored && roles.has(node.role?.value) &&
    !(node.name?.value || "").trim()).map((node) => node.role.value);
}

async function controlsCase(browser) {
  const { server, address } = await startServer("serve", "--profile", "ios=8.4",
    "--profile", "apps=com.example.game");
  const state = async () => (await (await fetch(address + "state")).json());
  try {
    const page = await browser.newPage({ viewport: { width: 1300, height: 1100 } });
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(address);
    await until("the booted phone", async () => (await state()).state.booted &&
      (await page.locator("#level").textContent()) === "0.500");

    // The overlay: its colour faint over the picture, its outline at full strength.
    await page.click("#send-halvio");
    await until("the overlay", async () =>
      (await page.locator("#overlay").getAttribute("data-visible")) === "true");
    const overlay = await page.evaluate(() => ({
      opacity: getComputedStyle(document.getElementById("overlay")).opacity,
      outline: getComputedStyle(document.getElementById("overlay")).outlineStyle,
      fill: getComputedStyle(document.getElementById("overlay-fill")).opacity,
      colour: getComputedStyle(document.getElementById("overlay-fill")).backgroundColor,
    }));
    const alpha = (await state()).state.overlay.alpha;
    assert.deepEqual(overlay, { opacity: "1", outline: "dashed", fill: String(alpha),
      colour: "rgb(255, 255, 0)" });
    await page.screenshot({ path: join(outdir, "page-overlay.png") });

    // A pause ends when the page is loaded again, and at a new boot.
    await page.click("#clock-toggle");
    await until("the clock paused", async () => (await state()).live === false);
    await page.reload();
    await until("the clock live after a reload", async () => (await state()).live === true &&
      (await page.locator("#clock-toggle").textContent()) === "Pause");
    await page.click("#clock-toggle");
    await until("the clock paused", async () => (await state()).live === false);
    await page.click("#boot");
    await until("the clock live after a boot", async () => (await state()).live === true &&
      (await page.locator("#clock-toggle").textContent()) === "Pause");

    // Follow opens an address, which the page shows; the heart's compose sheet shows its text.
    await page.click("#open-pane");
    await until("the pane", async () => await page.locator('[data-row="Follow @tovalde"] button').count() === 1);
    await page.click('[data-row="Follow @tovalde"] button');
    await until("the follow sheet", async () => await page.locator("#sheet-buttons button").count() > 1);
    assert.deepEqual(await unnamedControls(page), [], "every control has a name, the sheet's too");
    await page.click("#sheet-buttons button >> text=Open in Safari");
    await until("the opened address", async () =>
      (await page.locator("#opened-urls li").allTextContents()).join() ===
      (await state()).state.openedURLs.join() && (await state()).state.openedURLs.length === 1);
    await page.click("#heart");
    await until("the compose sheet", async () => (await state()).state.sheet?.kind === "compose" &&
      await page.locator("#sheet").isVisible());
    const sheet = (await state()).state.sheet;
    assert.equal(await page.locator("#sheet-text").textContent(), sheet.text);
    assert.deepEqual(await page.locator("#sheet-items li").allTextContents(), sheet.urls);
    assert.deepEqual(await page.locator("#sheet-buttons button").allTextContents(), ["Post", "Cancel"]);
    await page.screenshot({ path: join(outdir, "page-compose.png"), fullPage: true });

    // Save trace: the session as a trace whose last state is the device's, which halvio show
    // plays.
    await page.click("#clock-toggle");
    await until("the clock paused", async () => (await state()).live === false);
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-trace")]);
    const saved = join(outdir, "session.halviotrace");
    await download.saveAs(saved);
    const device = (await state()).state;
    const check = spawnSync("python3", ["-c", `
import json, sys
sys.path.insert(0, ${JSON.stringify(resolve("../cli"))})
import halvio_trace
header, entries, ending = halvio_trace.read_trace(sys.argv[1])
print(json.dumps([entries[0][0]["line"], entries[-1][1], ending]))`, saved], { encoding: "utf8" });
    assert.equal(check.status, 0, check.stderr);
    const [first, last, ending] = JSON.parse(check.stdout);
    assert.match(first, /^device /);
    assert.deepEqual(last, device);
    assert.equal(ending.entries > 3, true);
    const shown = await startServer("show", saved);
    shown.server.kill("SIGTERM");

    // Every control has a name, each of the pane's by a label tied to it; sliders keep to the
    // ends the state gives.
    assert.deepEqual(await unnamedControls(page), []);
    const untied = await page.evaluate(() => [...document.querySelectorAll("input, select, textarea")]
      .filter((control) => control.labels.length === 0).map((control) => control.id || control.type));
    assert.deepEqual(untied, []);
    const rows = (await state()).state.settings.rows.filter((row) => row.cell === "slider");
    for (const row of rows) {
      const range = page.locator(`[data-row="${row.id}"] input[type=range]`);
      assert.deepEqual([await range.getAttribute("min"), await range.getAttribute("max")],
        [String(row.min), String(row.max)], row.id);
      assert.equal(await page.getByLabel(row.label, { exact: true }).getAttribute("type"), "range");
    }
    assert.ok(rows.length >= 3);
    assert.deepEqual(errors, []);
  } finally {
    server.kill("SIGTERM");
  }
}

const browser = await launchChromium();
try {
  const cases = { replay: replayCase, report: reportCase, controls: controlsCase };
  assert.ok(which in cases, `no case ${which}`);
  await cases[which](browser);
  console.log("1 passed, 0 failed");
} catch (error) {
  console.error(error);
  console.log("0 passed, 1 failed");
  process.exitCode = 1;
} finally {
  await browser.close();
  rmSync(folder, { recursive: true, force: true });
}
