// axe-core (from npm, pinned by package-lock.json) on the three pages in a real browser (Debian's
// chromium, headless, driven by Playwright): the live page, the trace page and the matrix's
// report, each in the states a person reads it in. No serious or critical violation may stand;
// the lesser ones are printed. Run as: node axe_test.mjs HALVIO OUTDIR CASE, CASE one of live,
// trace, report.
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import assert from "node:assert/strict";
import { launchChromium, openTrace, startHalvio, until } from "./halvio_browser.mjs";

const [halvioPath, outdir, which] = process.argv.slice(2);
const halvio = resolve(halvioPath);
mkdirSync(outdir, { recursive: true });
const folder = mkdtempSync(join(tmpdir(), "halvio-axe-"));
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

// The browser puts axe into every page before the page's own scripts, past the pages'
// content-security policies, which would refuse it as a script of another origin.
async function newContext(browser) {
  const context = await browser.newContext({ viewport: { width: 1300, height: 900 } });
  await context.addInitScript({ content: axeSource });
  return context;
}

// axe's findings on the page as it stands: a serious or critical violation fails the test, and so
// does a serious or critical finding axe leaves for review (an ARIA attribute that may not be
// allowed where it stands), but for contrast, which axe leaves for review wherever it cannot find
// the background (the plot's SVG text, the phone's picture of a home screen). The lesser ones and
// those are printed.
async function audit(page, where) {
  const results = await page.evaluate(() => window.axe.run(document));
  const told = (finding) => `${finding.impact} ${finding.id}: ${finding.help} (${finding.nodes
    .slice(0, 3).map((node) => node.target.join(" ")).join("; ")})`;
  const grave = (finding) => ["serious", "critical"].includes(finding.impact);
  for (const finding of results.violations) console.log(`${where}: ${told(finding)}`);
  for (const finding of results.incomplete) console.log(`${where}: to review: ${told(finding)}`);
  assert.deepEqual(results.violations.filter(grave).map(told), [], `${where}: serious or critical violations`);
  assert.deepEqual(results.incomplete.filter((finding) => grave(finding) && finding.id !== "color-contrast")
    .map(told), [], `${where}: serious or critical findings to review`);
}

function halvioRun(...args) {
  return spawnSync(halvio, args, { encoding: "utf8", cwd: folder, timeout: 600_000 });
}

async function liveCase(browser) {
  const { server, address } = await startHalvio(halvio, "serve", "--profile", "apps=com.example.game");
  try {
    const page = await (await newContext(browser)).newPage();
    await page.goto(address);
    await until("the booted phone", async () => (await page.locator("#level").textContent()) === "0.500");
    // A recording, a console and a log long enough to scroll.
    for (let i = 0; i < 16; ++i) {
      await page.fill("#line", i % 4 ? `wait 0.${i}` : "state");
      await page.press("#line", "Enter");
    }
    await until("the boxes scroll", () => page.evaluate(() => ["script", "console"].every((id) => {
      const box = document.getElementById(id);
      return box.scrollHeight > box.clientHeight;
    })));
    await audit(page, "the live page");
    // The overlay, the pane and a sheet over it: every control the page can show.
    await page.click("#send-halvio");
    await page.click("#open-pane");
    await until("the pane", async () => await page.locator('[data-row="Follow @tovalde"] button').count() === 1);
    await page.click('[data-row="Follow @tovalde"] button');
    await until("the sheet", async () => await page.locator("#sheet-buttons button").count() > 1);
    await audit(page, "the live page with the pane and a sheet");
  } finally {
    server.kill("SIGTERM");
  }
}

async function traceCase(browser) {
  writeFileSync(join(folder, "t.halvio"), `device ios=8.2
defaults write com.tovalde.halviopro lumaStep -bool true
boot
activator send com.tovalde.halviopro
touch down 100 400
touch move 140 400
touch up
activator send com.tovalde.brightnesslistener.up
wait 2
expect brightness == 0.9
`);
  assert.equal(halvioRun("run", "--quiet", "--trace", "t.halviotrace", "t.halvio").status, 1);
  const trace = join(folder, "t.halviotrace");
  const context = await newContext(browser);
  for (const [hash, where] of [["", "the trace page at its failure"], ["#t=0&line=6", "the trace page at a change"]]) {
    const { page, server } = await openTrace(context, halvio, trace, hash);
    try {
      await audit(page, where);
    } finally {
      server.kill("SIGTERM");
    }
  }
  writeFileSync(join(folder, "bad.halviotrace"), '{"halvioTrace":1}\n{"line":"boot","n":1,"t":0,"patch":[]}\n');
  const { page, server } = await openTrace(context, halvio, join(folder, "bad.halviotrace"));
  try {
    assert.equal(await page.evaluate(() => document.body.dataset.ready), "refused");
    await audit(page, "the trace page refusing a trace");
  } finally {
    server.kill("SIGTERM");
  }
}

// Two scripts: a failed expectation on a value, one on an array (a table of what differed), a
// crash, and rows that pass, each with its plot.
async function reportCase(browser) {
  writeFileSync(join(folder, "m.halvio"), `defaults write com.tovalde.halviopro lumaStep -bool true
boot
activator send com.tovalde.brightnesslistener.up
expect springboardPrefs == null
`);
  writeFileSync(join(folder, "frame.halvio"), `boot
crash@<8.0 springboard
activator send com.tovalde.halviopro
expect@>=9.0 overlay.frame == [0, 0, 320, 480]
`);
  const report = join(folder, "report", "report.html");
  const run = halvioRun("matrix", "m.halvio", "frame.halvio", "--releases", "7.1,8.2,9.3",
    "--idioms", "phone", "--traces", "all", "--output", "report");
  assert.equal(run.status, 1, run.stdout + run.stderr);
  const page = await (await newContext(browser)).newPage();
  await page.goto(pathToFileURL(report).href);
  assert.equal(await page.locator("table.diff").count(), 1);
  await audit(page, "the matrix's report");
  await page.getByRole("radio", { name: /^every row that did not pass/ }).check();
  await audit(page, "the matrix's report showing the rows that did not pass");
}

const browser = await launchChromium();
try {
  const cases = { live: liveCase, trace: traceCase, report: reportCase };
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
