"""How soon halvio explore finds each fault planted in the deliverables, and how short it shrinks
it: every fault's package (tests/explore/PlantedFaults.cmake), explored for 60 s with each of
the seeds on 2 workers, each run pinned to two cores of its own, a few runs at once. Prints one
row a fault and seed (found after, the shrunk script's lines, whether `halvio run` fails on it)
and a markdown table for docs/PERFORMANCE.md. With --against, another halvio (a copy of an
earlier build's, in the same folder so that it finds the same hosts) explores each fault and seed
too, on the same cores just before or after (in turn), and the times to a reported, shrunk
failure are summed for both.

Run as: python3 bench/planted_faults.py BUILD [--seeds 1,2,3] [--cores 0-5] [--faults A,B]
        [--against HALVIO]"""

import argparse
import concurrent.futures
import os
import queue
import re
import subprocess
import tempfile
import time


def cores(text):
    chosen = []
    for part in text.split(","):
        low, _, high = part.partition("-")
        chosen.extend(range(int(low), int(high or low) + 1))
    return chosen


def explore(halvio, package, seed, pinned):
    with tempfile.TemporaryDirectory() as out:
        began = time.monotonic()
        run = subprocess.run(["taskset", "-c", pinned, halvio, "--package", package, "explore",
                              "--seconds", "60", "--seed", str(seed), "-j", "2", "--out", out],
                             capture_output=True, text=True, timeout=400)
        wall = time.monotonic() - began
        found = re.search(r"found after ([0-9.]+) s", run.stdout)
        scripts = [f for f in os.listdir(out) if f.endswith(".halvio")]
        lines = None
        if scripts:
            with open(os.path.join(out, scripts[0])) as f:
                lines = [line for line in f if line.strip() and not line.startswith("#")]
        replays = re.search(r"halvio run \S+: exit [12]:", run.stdout) is not None
        promise = re.search(r"broke a promise \((\w+)\)", run.stdout)
        session = re.search(r"session (\d+) of seed", run.stdout)
        return {"wall": wall,
                "session": int(session.group(1)) if session else None,
                "found": float(found.group(1)) if found else None,
                "lines": len(lines) if lines is not None else None,
                "replays": replays,
                "promise": promise.group(1) if promise else None}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seeds", default="1,2,3")
    parser.add_argument("--cores", default="0-5")
    parser.add_argument("--faults", default="")
    parser.add_argument("--against", default="")
    args = parser.parse_args()
    halvio = os.path.join(args.build, "sim", "halvio")
    folder = os.path.join(args.build, "tests", "explore", "faults")
    faults = args.faults.split(",") if args.faults else sorted(os.listdir(folder))
    seeds = [int(seed) for seed in args.seeds.split(",")]
    pairs = [cores(args.cores)[i:i + 2] for i in range(0, len(cores(args.cores)), 2)]
    pairs = [",".join(map(str, pair)) for pair in pairs if len(pair) == 2]
    free = queue.Queue()
    for pair in pairs:
        free.put(pair)

    def pinned_run(fault, seed):
        pinned = free.get()
        package = os.path.join(folder, fault, "HalvioPro2.deb")
        try:
            if not args.against:
                return explore(halvio, package, seed, pinned)
            first = (seed + faults.index(fault)) % 2 == 0
            order = [halvio, args.against] if first else [args.against, halvio]
            ran = {which: explore(which, package, seed, pinned) for which in order}
            ran[halvio]["against"] = ran[args.against]
            return ran[halvio]
        finally:
            free.put(pinned)

    with concurrent.futures.ThreadPoolExecutor(len(pairs)) as pool:
        futures = {(fault, seed): pool.submit(pinned_run, fault, seed)
                   for fault in faults for seed in seeds}
        results = {key: future.result() for key, future in futures.items()}
    print("| fault | " + " | ".join(f"seed {seed}" for seed in seeds) + " |")
    print("|---|" + "---|" * len(seeds))
    for fault in faults:
        cells = []
        for seed in seeds:
            r = results.get((fault, seed))
            if not r or r["found"] is None:
                cells.append("not found")
            else:
                cells.append(f"{r['found']:.1f} s, {r['lines']} lines"
                             + ("" if r["replays"] else ", does not replay"))
        print(f"| {fault} | " + " | ".join(cells) + " |")
    if args.against:
        ran = list(results.values())
        for what in ("wall", "found"):
            this = sum(r[what] or 0 for r in ran)
            other = sum(r["against"][what] or 0 for r in ran)
            print(f"{what}: {this:.1f} s, against {other:.1f} s ({this / other:.3f})")
        same = sum(r["session"] == r["against"]["session"] for r in ran)
        print(f"the same session reported in {same} of {len(ran)} runs")


if __name__ == "__main__":
    main()
