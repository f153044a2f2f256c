// The trace page as a person reads a failure with it, in a real browser (Debian's chromium,
// headless, driven by Playwright), each check against what the run itself printed. Run as:
// node trace_page_test.mjs HALVIO OUTDIR CASE, with CASE one of:
//   story    the lines fill the column, each with its answer, the moment's line kept in sight; a
//            line's change, key by key, is what lies between the states printed around it; the
//            filter keeps the failed lines, a command's lines or lines holding a text
//   address  every address opens at a sensible moment and stays as it was typed
//   hostile  a trace that would reach past the state, or that the page cannot read, is refused
//            with the reason, in place of the run, and changes nothing of the page
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import assert from "node:assert/strict";
import { launchChromium, openTrace, until } from "./halvio_browser.mjs";

const [halvioPath, outdir, which] = process.argv.slice(2);
const halvio = resolve(halvioPath);
mkdirSync(outdir, { recursive: true });
const folder = mkdtempSync(join(tmpdir(), "halvio-trace-page-"));

// The run of a script, traced: its JSON answers and its trace's path.
function traced(name, script) {
  writeFileSync(join(folder, name + ".halvio"), script);
  const run = spawnSync(halvio, ["--json", "run", "--trace", name + ".halviotrace", name + ".halvio"],
    { encoding: "utf8", cwd: folder, timeout: 600_000 });
  assert.ok(run.status === 0 || run.status === 1, run.stderr);
  return { answers: run.stdout.trim().split("\n").map((line) => JSON.parse(line)), trace: join(folder, name + ".halviotrace") };
}

// The rows the timeline holds, as line numbers, and the moment's line.
const timelineRows = (page) => page.evaluate(() => {
  const rows = [...document.querySelectorAll("#timeline li")];
  return { lines: rows.map((row) => row.value), current: document.querySelector("#timeline li.current")?.value ?? null };
});

// --- story ---------------------------------------------------------------------------------------

const STORY = `device ios=8.2
defaults write com.tovalde.halviopro lumaStep -bool true
boot
state
activator send com.tovalde.brightnesslistener.up
state
activator send com.tovalde.halviopro
state
wait 3
lock
state
expect brightness == 0.9
`;

// The change table's rows: the key, and each side's value (undefined where it was not there).
const changeRows = (page) => page.evaluate(() => [...document.querySelectorAll("#line-change tbody tr")].map((row) => {
  const [key, before, after] = [...row.cells];
  const side = (cell) => (cell.classList.contains("absent") ? undefined : JSON.parse(cell.textContent));
  return { path: key.textContent, before: side(before), after: side(after) };
}));

const pointerKeys = (pointer) => pointer.split("/").slice(1).map((key) => key.replace(/~1/g, "/").replace(/~0/g, "~"));

function valueAt(state, pointer) {
  let value = state;
  for (const key of pointerKeys(pointer)) {
    if (value === null || typeof value !== "object" || !Object.hasOwn(value, key)) return undefined;
    value = value[key];
  }
  return value;
}

// The rows, carried out on the state before, make the state after; each row's before is what was
// there, and differs from its after.
function assertChange(rows, before, after, where) {
  assert.ok(rows.length > 0, `${where}: a change is shown`);
  const built = structuredClone(before);
  for (const row of rows) {
    assert.deepEqual(valueAt(before, row.path), row.before, `${where}: ${row.path} before`);
    assert.notDeepEqual(row.before, row.after, `${where}: ${row.path} changed`);
    const keys = pointerKeys(row.path);
    let parent = built;
    for (const key of keys.slice(0, -1)) parent = parent[key];
    if (row.after === undefined) delete parent[keys[keys.length - 1]];
    else parent[keys[keys.length - 1]] = row.after;
  }
  assert.deepEqual(built, after, `${where}: the rows make the state after`);
}

async function storyCase(browser) {
  const { answers, trace } = traced("story", STORY);
  const printed = Object.fromEntries(answers.filter((answer) => answer.command === "state")
    .map((answer) => [answer.line, answer.state]));
  const { page, server, errors } = await openTrace(browser, halvio, trace, "", { width: 1300, height: 900 });
  try {
    // The lines fill the column's free height; each shows its answer.
    const box = await page.locator("#timeline-box").boundingBox();
    assert.ok(box.y + box.height > 900 - 40 && box.height > 500, `the timeline fills the column: ${JSON.stringify(box)}`);
    const answerOf = (line) => page.locator(`#timeline li[value="${line}"] .answer`).textContent();
    assert.equal(await answerOf(5), "handled");
    assert.match(await answerOf(4), /^\{"alert":null,/);
    assert.match(await answerOf(12), /the state has/);

    // Choosing a line: its change, key by key, is what lies between the states printed around it.
    for (const line of [5, 7]) {
      await page.locator(`#timeline li[value="${line}"] button`).click();
      await until(`line ${line} chosen`, async () => (await timelineRows(page)).current === line);
      assertChange(await changeRows(page), printed[line - 1], printed[line + 1], `line ${line}`);
      assert.deepEqual(JSON.parse(await page.locator("#state-json").textContent()), printed[line + 1]);
    }
    await page.screenshot({ path: join(outdir, "story-change.png") });
    // A question changes nothing.
    await page.locator('#timeline li[value="6"] button').click();
    assert.deepEqual(await changeRows(page), []);
    assert.match(await page.locator("#line-change").textContent(), /Nothing in the state changed/);

    // The filter: the failed lines, a command's lines, lines holding a text; the moment's line stays.
    const filter = async (kind, text) => {
      await page.locator("#filter-kind").selectOption(kind);
      await page.locator("#filter-text").fill(text);
      return (await timelineRows(page)).lines;
    };
    assert.deepEqual(await filter("failed", ""), [6, 12]);
    assert.deepEqual(await filter("command:activator", ""), [5, 6, 7]);
    assert.deepEqual(await filter("all", "SEND com"), [5, 6, 7]);
    assert.match(await page.locator("#filter-count").textContent(), /^2 of 12 lines$/);
    assert.deepEqual(await filter("all", "brightnesslistener.up"), [4, 5, 6, 8, 11]);
    assert.deepEqual(await filter("changed", "lock"), [6, 10]);
    await page.locator('#timeline li[value="10"] button').click();
    assert.deepEqual((await timelineRows(page)).lines, [10]);
    assert.deepEqual(await filter("all", ""), Array.from({ length: 12 }, (_, i) => i + 1));
    assert.deepEqual(errors, []);
  } finally {
    server.kill("SIGTERM");
  }
  await longTimeline(browser);
  await failuresTold(browser);
}

// A failed expectation on an array tells each element that differed; a crash, where it struck.
async function failuresTold(browser) {
  const { answers, trace } = traced("differs", `device ios=9.3
boot
activator send com.tovalde.halviopro
expect overlay.frame == [0, 0, 320, 480]
`);
  const failure = answers[answers.length - 1];
  assert.equal(failure.diff.length, 2);
  let { page, server } = await openTrace(browser, halvio, trace);
  try {
    const told = await page.locator("#failure-text").textContent();
    for (const item of failure.diff)
      assert.ok(told.includes(`  ${item.path}: expected ${JSON.stringify(item.expected)}, actual ${JSON.stringify(item.actual)}`), told);
    assert.equal(await page.locator("#line-error").textContent(), "This line failed (failed, exit 1): the failure is told above.");
  } finally {
    server.kill("SIGTERM");
  }
  const crashed = join(folder, "crashed.halviotrace");
  writeFileSync(crashed, ['{"halvioTrace":1,"source":"c.halvio"}',
    '{"line":"boot","n":1,"t":0,"state":{"booted":true,"time":0}}',
    JSON.stringify({ line: "activator send test.crash", n: 2, t: 0, patch: [], error: "SpringBoard died (killed by signal 11)",
      exit: 1, kind: "crashed", stack: [{ function: "TestListener::activatorReceiveEvent", file: "TestTweak.cpp", line: 42 },
        { function: "LAActivator::sendEventToListenerNamed", module: "libplatform.so" }] }),
    '{"end":{"entries":2,"exit":1,"failed":1}}'].join("\n") + "\n");
  ({ page, server } = await openTrace(browser, halvio, crashed));
  try {
    assert.match(await page.locator("#failure-text").textContent(), new RegExp("where it crashed:\n" +
      "   0  TestListener::activatorReceiveEvent at TestTweak\\.cpp:42\n" +
      "   1  LAActivator::sendEventToListenerNamed in libplatform\\.so\n"));
  } finally {
    server.kill("SIGTERM");
  }
}

// In a trace longer than its box, the moment's line is always in sight, the keys and the arrows
// of the list among them.
async function longTimeline(browser) {
  const moves = Array.from({ length: 400 }, (_, i) => `touch move ${100 + (i % 50)} 400`);
  const { trace } = traced("long", ["boot", "activator send com.tovalde.halviopro", "touch down 100 400",
    ...moves, "touch up", ""].join("\n"));
  const { page, server, errors } = await openTrace(browser, halvio, trace, "#t=0&line=200");
  const inSight = () => page.evaluate(() => {
    const list = document.getElementById("timeline-box").getBoundingClientRect();
    const current = document.querySelector("#timeline li.current");
    if (!current) return "no current line drawn";
    const row = current.getBoundingClientRect();
    return (row.top >= list.top && row.bottom <= list.bottom) || [row.top, row.bottom, list.top, list.bottom];
  });
  try {
    assert.equal((await timelineRows(page)).current, 200);
    assert.equal(await inSight(), true);
    await page.locator("#scrubber").focus();
    for (const [key, line] of [["End", 404], ["Home", 1], ["PageDown", 11]]) {
      await page.keyboard.press(key);
      assert.equal((await timelineRows(page)).current, line, key);
      assert.equal(await inSight(), true, key);
    }
    await page.locator("#timeline li.current button").focus();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    assert.equal((await timelineRows(page)).current, 13);
    assert.equal(await page.evaluate(() => document.activeElement.closest("li")?.value), 13, "the focus follows");
    assert.ok((await timelineRows(page)).lines.length < 120, "only the rows in sight are drawn");
    assert.deepEqual(errors, []);
  } finally {
    server.kill("SIGTERM");
  }
}

// --- address -------------------------------------------------------------------------------------

const TIMED = `device ios=9.3
defaults write com.tovalde.halviopro lumaStep -bool true
boot
activator send com.tovalde.brightnesslistener.up
wait 1
activator send com.tovalde.brightnesslistener.up
activator send com.tovalde.brightnesslistener.down
wait 2
expect brightness == 0.9
`;

async function addressCase(browser) {
  const { trace } = traced("timed", TIMED);
  // The address, the line it opens at, and what the status says (null: nothing).
  const cases = [
    ["", 9, null],
    ["#t=1&line=999", 7, /no line 999 was carried out at t = 1\.000 s/],
    ["#t=1&line=6", 6, null],
    ["#t=1.0004&line=6", 6, null],
    ["#t=0.5", 4, null],
    ["#t=99", 9, null],
    ["#line=5", 5, null],
    ["#line=zz", 9, /line=zz is no line number/],
    ["#t=zz&line=6", 6, /t=zz is no time/],
    ["#t=-3", 1, /first line was carried out at t = 0\.000 s, after t = -3/],
    ["#line=50", 9, /no line 50/],
    ["#nonsense", 9, /names no moment/],
  ];
  for (const [hash, line, note] of cases) {
    const { page, server, errors } = await openTrace(browser, halvio, trace, hash);
    try {
      assert.equal((await timelineRows(page)).current, line, `${hash}: the line`);
      const status = await page.locator("#status").textContent();
      if (note) assert.match(status, note, `${hash}: the note`);
      else assert.equal(status, "", `${hash}: no note`);
      // What was typed stays; without an address the page names its moment.
      assert.equal(await page.evaluate(() => location.hash), hash || "#t=3.000", `${hash}: the address`);
      assert.deepEqual(errors, []);
      if (hash !== "#t=1&line=999") continue;
      // An address typed while the page is open moves it; a move writes the moment's address.
      await page.evaluate(() => { location.hash = "#t=1"; });
      await until("the typed moment", async () => (await timelineRows(page)).current === 7);
      assert.equal(await page.evaluate(() => location.hash), "#t=1");
      await page.locator("#scrubber").focus();
      await page.keyboard.press("ArrowLeft");
      assert.equal(await page.evaluate(() => location.hash), "#t=1.000&line=6");
      await page.reload();
      await page.waitForSelector("body[data-ready=true]");
      assert.equal((await timelineRows(page)).current, 6, "a reload opens at the same line");
    } finally {
      server.kill("SIGTERM");
    }
  }
}

// --- hostile -------------------------------------------------------------------------------------

async function hostileCase(browser) {
  const header = '{"halvioTrace":1,"source":"h.halvio"}';
  const state = '{"booted":false,"time":0,"levels":[],"levelTimes":[]}';
  const entry = (n, rest) => `{"line":"wait 0","n":${n},"t":0,${rest}}`;
  const first = entry(1, `"state":${state}`);
  const deep = "[".repeat(100000) + "1" + "]".repeat(100000);
  // Each trace, and the reason the page must give for refusing it.
  const cases = {
    proto: [[first, entry(2, '"patch":[["=","/__proto__/x",1]]')], /a step on \/__proto__\/x names __proto__/],
    constructor: [[first, entry(2, '"patch":[["=","/constructor/prototype/x",1]]')], /names constructor/],
    prototype: [[first, entry(2, '"patch":[["+","/levels/prototype",[1]]]')], /names prototype/],
    outside: [[first, entry(2, '"patch":[["=","time",1]]')], /"time" is no JSON Pointer into the state/],
    parent: [[first, entry(2, '"patch":[["=","/a/b/x",1]]')], /\/a\/b\/x has no place to go: a is missing/],
    element: [[first, entry(2, '"patch":[["=","/levels/3",1]]')], /\/levels\/3 names no element of its array/],
    plus: [[first, entry(2, '"patch":[["+","/time",[1]]]')], /adds to \/time, which is no array/],
    noState: [[entry(1, '"patch":[]')], /entry 1 \(line 1\): the first entry holds no state/],
    deep: [[first, entry(2, `"patch":[["=","/x",${deep}]]`)], /nests deeper than/],
    wholeNumber: [[first, entry(2, '"patch":[["=","",5]]')], /puts a state that is no object/],
    noTime: [[first, '{"line":"wait 1","n":2,"patch":[]}'], /entry 2 \(line 2\): an entry has no time/],
    broken: [[first, "{nope", entry(3, '"patch":[]')], /line 3 of the trace is no JSON/],
    empty: [[], /holds no line/],
  };
  for (const [name, [lines, reason]] of Object.entries(cases)) {
    const file = join(folder, `${name}.halviotrace`);
    writeFileSync(file, [header, ...lines].join("\n") + "\n");
    const { page, server, errors } = await openTrace(browser, halvio, file);
    try {
      const seen = await page.evaluate(() => ({
        ready: document.body.dataset.ready,
        told: document.getElementById("failure").hidden ? "" : document.getElementById("failure-text").textContent,
        prototype: Object.getOwnPropertyNames(Object.prototype).filter((key) => key === "x"),
        timeline: !document.getElementById("replay").hidden,
      }));
      assert.equal(seen.ready, "refused", name);
      assert.match(seen.told, /^This trace cannot be shown: /, name);
      assert.match(seen.told, reason, name);
      assert.deepEqual(seen.prototype, [], `${name}: nothing set on every object`);
      assert.equal(seen.timeline, false, `${name}: no run is shown`);
      assert.deepEqual(errors, [], name);
      if (name === "proto") await page.screenshot({ path: join(outdir, "refused.png") });
    } finally {
      server.kill("SIGTERM");
    }
  }
}

const browser = await launchChromium();
try {
  const cases = { story: storyCase, address: addressCase, hostile: hostileCase };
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
