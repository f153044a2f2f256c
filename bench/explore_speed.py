"""How many actions a second halvio explore carries out on one core, beside the explorer as it
stood before it was made faster (commit 1fd08f4 of the project, built the same way), in the same
run: each repetition runs both, in a shuffled order, pinned with taskset to the same single
core, for the same seconds, with the same seed and one worker (-j 1). Prints each run and the
medians, with the floor's own figure beside the ratio.

Run as: python3 bench/explore_speed.py HALVIO BASELINE_HALVIO [--core N] [--repetitions R]
[--seconds S] (./run bench explore builds both and runs it)."""

import argparse
import os
import random
import re
import resource
import statistics
import subprocess
import sys
import tempfile

BASELINE = "1fd08f4"


def cpu_seconds():
    """User and system time of every process this one has waited for, and theirs for theirs:
    the explorer's worker, its hosts and what they started."""
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime


def actions_a_second(halvio, core, seconds, seed):
    with tempfile.TemporaryDirectory() as out:
        before = cpu_seconds()
        run = subprocess.run(["taskset", "-c", str(core), halvio, "explore", "--seconds",
                              str(seconds), "--seed", str(seed), "-j", "1", "--out", out],
                             capture_output=True, text=True, timeout=seconds * 10 + 120)
        used = cpu_seconds() - before
    found = re.search(r"(\d+) sessions, (\d+) actions, .*\(([0-9.]+) actions a second a core\)",
                      run.stdout)
    if not found:
        sys.exit(f"{halvio}: no summary\n{run.stdout}\n{run.stderr}")
    if "broke a promise" in run.stdout:
        print(f"  note: {halvio} found a break (seed {seed}); its run ended early", flush=True)
    return float(found.group(3)), int(found.group(2)) / used


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("halvio")
    parser.add_argument("baseline")
    parser.add_argument("--core", type=int, default=int(os.environ.get("HALVIO_BENCH_CORE", 4)))
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    explorers = {"today": os.path.abspath(args.halvio), BASELINE: os.path.abspath(args.baseline)}
    print(f"load average at the start: {os.getloadavg()[0]:.2f}; core {args.core}; "
          f"{args.seconds:g} s a run, {args.repetitions} repetitions", flush=True)
    # Actions a second of the wall clock, which a core shared with other work lowers, and
    # actions a second of the processor time the explorer's processes used: what an idle core
    # would give, as long as the explorer waits on nothing but itself.
    figures = {name: {"wall": [], "processor": []} for name in explorers}
    for repetition in range(args.repetitions):
        order = list(explorers)
        random.shuffle(order)
        for name in order:
            wall, processor = actions_a_second(explorers[name], args.core, args.seconds,
                                               1000 + repetition)
            figures[name]["wall"].append(wall)
            figures[name]["processor"].append(processor)
            print(f"  repetition {repetition + 1}: {name:8} {wall:8.1f} actions a second, "
                  f"{processor:8.1f} a second of processor time", flush=True)
    print(f"load average at the end: {os.getloadavg()[0]:.2f}")
    for measure in ("wall", "processor"):
        floor = statistics.median(figures[BASELINE][measure])
        for name in explorers:
            rates = figures[name][measure]
            median = statistics.median(rates)
            print(f"{name:8} {measure:9} median {median:8.1f} actions a second (min "
                  f"{min(rates):.1f}, max {max(rates):.1f}); {median / floor:.2f}x the floor of "
                  f"{floor:.1f} ({BASELINE})")


if __name__ == "__main__":
    main()
