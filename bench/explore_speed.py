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
import statistics
import subprocess
import sys
import tempfile

BASELINE = "1fd08f4"


def actions_a_second(halvio, core, seconds, seed):
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run(["taskset", "-c", str(core), halvio, "explore", "--seconds",
                              str(seconds), "--seed", str(seed), "-j", "1", "--out", out],
                             capture_output=True, text=True, timeout=seconds * 10 + 120)
    found = re.search(r"(\d+) sessions, (\d+) actions, .*\(([0-9.]+) actions a second a core\)",
                      run.stdout)
    if not found:
        sys.exit(f"{halvio}: no summary\n{run.stdout}\n{run.stderr}")
    if "broke a promise" in run.stdout:
        print(f"  note: {halvio} found a break (seed {seed}); its run ended early", flush=True)
    return float(found.group(3)), int(found.group(2))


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
    figures = {name: [] for name in explorers}
    for repetition in range(args.repetitions):
        order = list(explorers)
        random.shuffle(order)
        for name in order:
            rate, actions = actions_a_second(explorers[name], args.core, args.seconds,
                                             1000 + repetition)
            figures[name].append(rate)
            print(f"  repetition {repetition + 1}: {name:8} {rate:8.1f} actions a second "
                  f"({actions} actions)", flush=True)
    print(f"load average at the end: {os.getloadavg()[0]:.2f}")
    floor = statistics.median(figures[BASELINE])
    for name, rates in figures.items():
        median = statistics.median(rates)
        print(f"{name:8} median {median:8.1f} actions a second (min {min(rates):.1f}, "
              f"max {max(rates):.1f}); {median / floor:.2f}x the floor of {floor:.1f} "
              f"({BASELINE})")


if __name__ == "__main__":
    main()
