"""How the release matrix scales with the cores it is given: one script on every release and both
idioms, run with -j N on N fixed cores for N in 1, 2, 4, 8 and every core, each repeated, in a
shuffled order so that a change in the machine's load spreads over every N alike. The floor is
the one-core run of the same repetitions: every speed-up is printed beside its absolute value.

Run as: python3 bench/matrix_scaling.py HALVIO [--script FILE] [--repetitions R] [--jobs 1,2,4]
(./run bench matrix does it with the bench build)."""

import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def one_run(halvio, script, cores):
    """The wall time of one matrix on the given cores, -j as many, and its rows."""
    cpu_list = ",".join(str(core) for core in cores)
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as output:
        result = subprocess.run(["taskset", "-c", cpu_list, halvio, "matrix", script,
                                 "--releases", "all", "--idioms", "phone,pad",
                                 "-j", str(len(cores)), "--json", "--output", output],
                                capture_output=True, text=True, timeout=3600)
    seconds = time.monotonic() - started
    rows = [json.loads(line) for line in result.stdout.splitlines()]
    if result.returncode != 0 or any(row["result"] != "pass" for row in rows):
        sys.exit(f"the matrix on cores {cpu_list} did not pass:\n{result.stdout}{result.stderr}")
    return seconds, rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("halvio")
    parser.add_argument("--script", default=os.path.join(ROOT, "demo", "matrix.halvio"))
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--jobs", default="1,2,4,8,all")
    options = parser.parse_args()

    available = sorted(os.sched_getaffinity(0))
    counts = []
    for word in options.jobs.split(","):
        count = len(available) if word == "all" else int(word)
        if count <= len(available) and count not in counts:
            counts.append(count)
    times = {count: [] for count in counts}
    rows = 0
    row_seconds = []
    for repetition in range(options.repetitions):
        order = counts[:]
        random.shuffle(order)
        for count in order:
            seconds, found = one_run(options.halvio, options.script, available[:count])
            times[count].append(seconds)
            rows = len(found)
            if count == 1:
                row_seconds += [row["seconds"] for row in found]

    floor = statistics.median(times[1]) if 1 in times else None
    print(f"\nmatrix of {os.path.basename(options.script)}: {rows} combinations "
          f"(every release x phone, pad), {options.repetitions} repetitions, "
          f"cores {available[0]}-{available[-1]} available")
    if row_seconds:
        print(f"one combination alone (at -j 1): median {statistics.median(row_seconds):.3f} s")
    print(f"{'jobs = cores':>12} {'wall s (median)':>16} {'min':>7} {'max':>7} "
          f"{'speed-up':>9} {'floor: 1 core s':>16} {'efficiency':>11}")
    for count in counts:
        median = statistics.median(times[count])
        speedup = floor / median if floor else float("nan")
        print(f"{count:>12} {median:>16.3f} {min(times[count]):>7.3f} {max(times[count]):>7.3f} "
              f"{speedup:>8.2f}x {floor if floor else float('nan'):>16.3f} "
              f"{speedup / count:>10.0%}")


if __name__ == "__main__":
    main()
