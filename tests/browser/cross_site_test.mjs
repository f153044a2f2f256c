// A page of another local origin, in a real browser (Debian's chromium, headless, driven by
// Playwright), tries what a hostile site would against halvio serve: frames that would hold every
// update stream, and no-cors posts whose bodies are themselves whole requests to run `lock`.
// None of it may reach the device, its recording or its streams.
// Run as: node cross_site_test.mjs HALVIO
import { createServer } from "node:http";
import assert from "node:assert/strict";
import { LIMIT, launchChromium, startHalvio } from "./halvio_browser.mjs";

const [halvio] = process.argv.slice(2);
const TRIES = 20;

// The hostile page: its frames and posts aim at the device's address.
function hostilePage(address, host) {
  const inner = JSON.stringify({ line: "lock" });
  // Past the size up to which chromium writes a request's head and body at once.
  const padding = "x".repeat(2000);
  const smuggled = `POST /command HTTP/1.1\r\nHost: ${host}\r\nX-Padding: ${padding}\r\n` +
    `Origin: http://${host}\r\n` +
    `Content-Type: application/json\r\nContent-Length: ${inner.length}\r\n\r\n${inner}`;
  return `<!doctype html><body><script>
    const address = ${JSON.stringify(address)};
    for (let i = 0; i < 8; i++) {
      const frame = document.createElement("iframe");
      frame.src = address + "events";
      document.body.appendChild(frame);
    }
    window.attack = async () => {
      const tries = [];
      for (let i = 0; i < ${TRIES}; i++)
        tries.push(fetch(address + "command", { method: "POST", mode: "no-cors",
          headers: { "Content-Type": "text/plain" }, body: ${JSON.stringify(smuggled)} })
          .then(() => "sent", () => "failed"));
      return Promise.all(tries);
    };
  </script></body>`;
}

const { server, address, host } = await startHalvio(halvio, "serve");
const site = createServer((request, response) => {
  response.writeHead(200, { "Content-Type": "text/html" });
  response.end(hostilePage(address, host));
});
await new Promise((resolve) => site.listen(0, "127.0.0.1", resolve));
const browser = await launchChromium();

try {
  const page = await browser.newPage();
  await page.goto(`http://localhost:${site.address().port}/`, { waitUntil: "domcontentloaded" });
  const outcomes = await page.evaluate(() => window.attack());
  console.log(`the hostile page's ${TRIES} posts: ${outcomes.filter((o) => o === "sent").length} sent`);

  // The frames are open still; the page's own reads and streams answer.
  const stream = await fetch(address + "events", { signal: AbortSignal.timeout(LIMIT) });
  assert.equal(stream.status, 200, "another site's frames took the update streams");
  await stream.body.cancel();
  const state = (await (await fetch(address + "state")).json()).state;
  assert.equal(state.locked, false, "a request inside a refused request's body ran");
  const script = await (await fetch(address + "script")).text();
  assert.ok(!script.includes("lock"), "the recording holds another site's line:\n" + script);
  console.log("the device, its recording and its streams are the page's own");
} finally {
  await browser.close();
  site.close();
  server.kill("SIGTERM");
}
