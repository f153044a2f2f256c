// How long the page takes from the address to the first picture of a trace of 40,000 lines
// (halvio show, Debian's chromium, headless). The floor is the same page opening a trace of a
// few lines, in the same run: each repetition opens both, in a shuffled order, and the medians
// are printed side by side with their ratio. The browser runs pinned to HALVIO_BENCH_CORES.
// Run as: node bench/trace_open.mjs HALVIO [REPETITIONS] (./run bench trace does it).
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const { launchChromium } = await import(join(here, "../tests/browser/halvio_browser.mjs"));
const halvio = resolve(process.argv[2]);
const repetitions = Number(process.argv[3] || 9);
const cores = process.env.HALVIO_BENCH_CORES || "12-14";
const LINES = 40_000;

const folder = mkdtempSync(join(tmpdir(), "halvio-trace-bench-"));

function traced(name, lines) {
  const script = join(folder, name + ".halvio");
  writeFileSync(script, lines.join("\n") + "\n");
  const trace = join(folder, name + ".halviotrace");
  const run = spawnSync(halvio, ["run", "--quiet", "--trace", trace, script],
    { encoding: "utf8", maxBuffer: 1 << 28 });
  if (run.status !== 0) throw new Error(run.stderr);
  return trace;
}

function show(trace) {
  const server = spawn("taskset", ["-c", cores, halvio, "show", "--port", "0", trace],
    { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve) => server.stdout.on("data", (chunk) => {
    const found = String(chunk).match(/http:\/\/127\.0\.0\.1:\d+\//);
    if (found) resolve({ server, address: found[0] });
  }));
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const opening = ["boot", "activator send com.tovalde.halviopro", "touch down 100 400"];
const moves = Array.from({ length: LINES - opening.length - 1 },
  (_, i) => `touch move ${100 + (i * 7) % 120} 400`);
const subjects = {
  long: traced("long", [...opening, ...moves, "touch up"]),
  floor: traced("floor", [...opening, "touch up"]),
};
const servers = {};
for (const [name, trace] of Object.entries(subjects)) servers[name] = await show(trace);
const browser = await launchChromium();
// The browser's own processes on the fixed cores too.
spawnSync("sh", ["-c", `for p in $(pgrep -f -- '--user-data-dir=.*playwright'); do taskset -a -p -c ${cores} $p; done >/dev/null 2>&1`]);

const times = { long: [], floor: [] };
try {
  for (let repetition = 0; repetition < repetitions; ++repetition) {
    const order = Math.random() < 0.5 ? ["long", "floor"] : ["floor", "long"];
    for (const name of order) {
      const page = await browser.newPage({ viewport: { width: 1300, height: 1100 } });
      await page.goto(servers[name].address);
      await page.waitForFunction(() => performance.getEntriesByName("first-picture").length > 0,
        null, { timeout: 60_000 });
      times[name].push(await page.evaluate(() => performance.getEntriesByName("first-picture")[0].startTime));
      await page.close();
    }
  }
} finally {
  await browser.close();
  for (const { server } of Object.values(servers)) server.kill("SIGTERM");
}
const long = median(times.long), floor = median(times.floor);
console.log(`trace of ${LINES} lines (${(statSync(subjects.long).size / 1e6).toFixed(1)} MB): ` +
  `first picture ${long.toFixed(0)} ms (median of ${repetitions}; target under 1000 ms: ` +
  `${long < 1000 ? "met" : "not met"})`);
console.log(`floor, a trace of ${opening.length + 1} lines: ${floor.toFixed(0)} ms; ` +
  `ratio ${(long / floor).toFixed(2)}×`);
console.log(`all: long ${times.long.map((t) => t.toFixed(0)).join(" ")}; ` +
  `floor ${times.floor.map((t) => t.toFixed(0)).join(" ")}`);
rmSync(folder, { recursive: true, force: true });
