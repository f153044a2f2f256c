// A matrix's results folder in a real browser (Debian's chromium, headless, driven by
// Playwright): `halvio show DIR` serves the report, and each row that did not pass opens its
// trace in the viewer at its failure, a failed expectation and a crash alike. Run as:
// node results_test.mjs HALVIO OUTDIR
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import assert from "node:assert/strict";
import { LIMIT, launchChromium, startHalvio } from "./halvio_browser.mjs";

const [halvioPath, outdir] = process.argv.slice(2);
const halvio = resolve(halvioPath);
mkdirSync(outdir, { recursive: true });
const folder = mkdtempSync(join(tmpdir(), "halvio-results-"));

// A step that leaves SpringBoard's preferences written on iOS 8 only, and a crash on iOS 9.
const SCRIPTS = {
  "step.halvio": `defaults write com.tovalde.halviopro lumaStep -bool true
boot
activator send com.tovalde.brightnesslistener.up
expect brightness ~= 0.55
expect springboardPrefs == null
`,
  "crash.halvio": `defaults write com.tovalde.halviopro lumaStep -bool true
boot
crash@>=9.0 springboard
activator send com.tovalde.brightnesslistener.up
expect brightness ~= 0.55
`,
};

function matrix() {
  mkdirSync(join(folder, "suite"));
  for (const [name, text] of Object.entries(SCRIPTS)) writeFileSync(join(folder, "suite", name), text);
  const run = spawnSync(halvio, ["matrix", "suite", "--releases", "7.1,8.2,9.3", "--idioms", "phone"],
    { cwd: folder, encoding: "utf8", timeout: 600_000 });
  assert.equal(run.status, 1, run.stdout + run.stderr);
  assert.match(run.stdout, /open them with: halvio show halvio-results\n$/);
  const rows = readFileSync(join(folder, "halvio-results", "results.json"), "utf8").trim().split("\n")
    .map((line) => JSON.parse(line));
  return rows.filter((row) => row.result !== "pass");
}

// The levels a plot says it drew, [t, level] pairs: a report's row's, or the trace page's.
const levelsDrawn = (line) => line.evaluate((polyline) => JSON.parse(polyline.dataset.points));

// Opens a row's trace from the report as a person would, by its link, and checks that the
// viewer stands at the row's failing line with the failure told, its plot drawing the levels the
// row's plot drew (the report's and the page's are one module's).
async function openFromReport(page, address, row, shot) {
  await page.goto(address);
  const tableRow = page.locator("section.script").filter({ has: page.locator("h2", { hasText: row.script }) })
    .locator("table.rows > tbody > tr").filter({ hasText: `${row.release} ${row.idiom}` });
  const link = tableRow.locator("a.trace");
  assert.equal(await link.count(), 1, `${row.script} ${row.release}: one trace link`);
  const reported = await levelsDrawn(tableRow.locator("svg.levels polyline"));
  assert.deepEqual(reported, (row.levels ?? []).map((level, i) => [row.levelTimes[i], level]),
    `${row.script} ${row.release}: the report draws the row's levels`);
  await Promise.all([page.waitForURL(/\/view\?trace=/, { timeout: LIMIT }), link.click()]);
  await page.waitForSelector("body[data-ready=true]", { timeout: LIMIT });
  assert.deepEqual(await levelsDrawn(page.locator("#plot-levels")), reported,
    `${row.script} ${row.release}: the page draws the levels the report drew`);
  const current = page.locator("#timeline li.current");
  assert.equal(await current.getAttribute("value"), String(row.line), `${row.script}: the failing line`);
  assert.equal(await page.locator("#timeline li.current.failed").count(), 1);
  const told = await page.locator("#failure").textContent();
  assert.match(told, new RegExp(`line ${row.line} failed`));
  assert.equal(await page.locator("#status").textContent(), "");
  await page.screenshot({ path: join(outdir, shot), fullPage: true });
  return told;
}

const browser = await launchChromium();
let server = null;
try {
  const failed = matrix();
  assert.deepEqual(failed.map((row) => [row.script, row.release, row.result]),
    [["suite/crash.halvio", "9.3", "crashed"], ["suite/step.halvio", "8.2", "failed expect"]]);
  const started = await startHalvio(halvio, "show", join(folder, "halvio-results"));
  server = started.server;
  const page = await browser.newPage({ viewport: { width: 1300, height: 1300 } });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(started.address);
  assert.equal(await page.locator("table.rows > tbody > tr").count(), 6, "a row a script and release");
  // Served, the report runs its own style and script as it does from the disk: the server's
  // policy names them as the report's own does.
  assert.equal(await page.locator("section.group.crashed h3").evaluate((title) => getComputedStyle(title).color),
    "rgb(170, 0, 0)");
  assert.equal(await page.locator("svg.levels polyline").count(), 2, "a plot a row with a trace");
  await page.screenshot({ path: join(outdir, "results-report.png"), fullPage: true });
  const crash = failed[0], step = failed[1];
  const told = await openFromReport(page, started.address, step, "results-failed.png");
  assert.match(told, /expected: springboardPrefs == null/);
  assert.match(told, /it was: +\{"SBBacklightLevel2":0\.5\}/);
  assert.match(await openFromReport(page, started.address, crash, "results-crashed.png"),
    /SpringBoard is not running/);
  assert.deepEqual(errors, []);
  console.log("1 passed, 0 failed");
} catch (error) {
  console.error(error);
  console.log("0 passed, 1 failed");
  process.exitCode = 1;
} finally {
  server?.kill("SIGTERM");
  await browser.close();
  rmSync(folder, { recursive: true, force: true });
}
