// What the browser tests share: a halvio server started on a free port, and Debian's chromium
// (or the one HALVIO_CHROMIUM names) driven by Playwright.
import { spawn } from "node:child_process";
import { chromium } from "playwright-core";

export const LIMIT = 60_000; // ms any wait may take, however loaded the machine

// halvio with the arguments given (serve or show first, the port chosen by the system), and its
// address and host once it prints them.
export function startHalvio(halvio, subcommand, ...args) {
  const server = spawn(halvio, [subcommand, "--port", "0", ...args],
    { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let printed = "";
    const timer = setTimeout(() => reject(new Error(`halvio ${subcommand} printed no address`)),
      LIMIT);
    server.stdout.on("data", (chunk) => {
      printed += chunk;
      const found = printed.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (found) {
        clearTimeout(timer);
        resolve({ server, address: found[0], host: `127.0.0.1:${found[1]}` });
      }
    });
    server.on("exit", (code) => reject(new Error(`halvio ${subcommand} ended with ${code}`)));
  });
}

// Headless chromium; Playwright itself passes what running it as root needs.
export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.HALVIO_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--disable-gpu", "--disable-dev-shm-usage"],
  });
}

// Waits until the check answers true, or fails naming what it waited for and its last answer.
export async function until(what, check) {
  const deadline = Date.now() + LIMIT;
  let last = null;
  while (Date.now() < deadline) {
    last = await check();
    if (last === true) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`never: ${what} (last: ${JSON.stringify(last)})`);
}

// A trace opened with halvio show in a new tab, at the address's moment (a hash, or none), once
// the page has read it (or refused it); the page's errors are gathered in `errors`.
export async function openTrace(browser, halvio, trace, hash = "", viewport = { width: 1300, height: 900 }) {
  const { server, address } = await startHalvio(halvio, "show", trace);
  const page = await browser.newPage({ viewport });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(address + hash);
  await page.waitForSelector("body[data-ready]", { timeout: LIMIT });
  return { page, server, address, errors };
}

// A picture of the page for the docs, when the tests are asked to make them
// (tests/browser/docs_screenshots.sh sets HALVIO_DOCS_SCREENSHOTS to the docs' folder).
export async function docsScreenshot(page, name, fullPage = true) {
  const folder = process.env.HALVIO_DOCS_SCREENSHOTS;
  if (folder) await page.screenshot({ path: `${folder}/${name}`, fullPage });
}
