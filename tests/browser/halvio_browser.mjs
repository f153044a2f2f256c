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
