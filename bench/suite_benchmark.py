"""A suite in one matrix against the same scripts one after another: 50 scripts on every release
and both idioms (50 x 48 = 2,400 rows) on four pinned cores, as

  suite:  halvio matrix SUITE -j 4                      (this build: one run, one results folder)
  today:  for each script, halvio-1fd08f4 matrix SCRIPT -j 4   (the matrix as it was at 1fd08f4,
                                                           one script a run)

and, to tell what the memory folder for the rows' roots brings apart from the rest, each again
with the other's folder: the suite with TMPDIR=/tmp (its roots on the disk, as today's are) and
today's with TMPDIR=/dev/shm (its roots in memory, as the suite's are). Each side runs once a repetition,
the sides in a shuffled order within it, and every run must give the same rows: the same result
for every script, release and idiom. The floor is today's side: every ratio is printed beside
its time. The results folder's size is measured after the suite's run.

The suite is the project's own scripts that are written for every release (those of
tests/scripts and demo/ that pass on all 48 combinations) four times over, and two that fail on
the releases before iOS 8 (a failed expectation and a bad script), whose rows keep traces: 20
rows of 2,400 do not pass.

Run as: python3 bench/suite_benchmark.py HALVIO [--today HALVIO] [--cores 4-7] [--repetitions R]
(./run bench suite builds both halvio and today's, kept under build/baseline-1fd08f4)."""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
TODAY = "1fd08f4"
EVERYWHERE = ["tests/scripts/crash-respring.halvio", "tests/scripts/enabled-key.halvio",
              "tests/scripts/pane-alternate-action.halvio",
              "tests/scripts/pane-slider-bounds.halvio",
              "tests/scripts/pane-switch-redraw.halvio", "tests/scripts/settings-reload.halvio",
              "tests/scripts/step-at-the-ends.halvio",
              "tests/scripts/step-listeners-off-by-default.halvio",
              "tests/scripts/step-sizes.halvio", "tests/scripts/written-before-boot.halvio",
              "demo/demo.halvio", "demo/matrix.halvio"]
FAILING_BEFORE_8 = ["tests/scripts/touch-outlives-its-window.halvio",
                    "tests/scripts/non-finite-levels.halvio"]


def make_suite(folder):
    """The 50 scripts in one folder, with the files they put on their devices beside them."""
    shutil.copytree(os.path.join(ROOT, "tests", "scripts", "files"), os.path.join(folder, "files"))
    sources = EVERYWHERE * 4 + FAILING_BEFORE_8
    for number, source in enumerate(sources, 1):
        name = f"{number:02d}-{os.path.basename(source)}"
        shutil.copyfile(os.path.join(ROOT, source), os.path.join(folder, name))
    return sorted(os.path.join(folder, name) for name in os.listdir(folder)
                  if name.endswith(".halvio"))


def rows_of(stdout, script=None):
    """(script, release, idiom) -> result of a run's JSON lines."""
    rows = {}
    for line in stdout.splitlines():
        row = json.loads(line)
        rows[(os.path.basename(row.get("script") or script), row["release"], row["idiom"])] = \
            row["result"]
    return rows


def suite_run(halvio, folder, cores, output, environment):
    started = time.monotonic()
    result = subprocess.run(["taskset", "-c", cores, halvio, "--json", "matrix", folder, "-j", "4",
                             "--output", output], capture_output=True, text=True,
                            timeout=3600, env=environment)
    seconds = time.monotonic() - started
    if result.returncode not in (0, 1, 2) or not result.stdout:
        sys.exit(f"the suite's matrix ended with {result.returncode}:\n{result.stderr[-3000:]}")
    return seconds, rows_of(result.stdout)


def today_run(halvio, scripts, cores, work, environment):
    rows = {}
    started = time.monotonic()
    for script in scripts:
        result = subprocess.run(["taskset", "-c", cores, halvio, "--json", "matrix", script,
                                 "-j", "4"], capture_output=True, text=True, timeout=3600,
                                cwd=work, env=environment)
        if result.returncode not in (0, 1, 2) or not result.stdout:
            sys.exit(f"today's matrix of {script} ended with {result.returncode}:\n"
                     f"{result.stderr[-3000:]}")
        rows.update(rows_of(result.stdout, script))
    return time.monotonic() - started, rows


def folder_size(folder):
    total = files = 0
    for place, _, names in os.walk(folder):
        for name in names:
            total += os.path.getsize(os.path.join(place, name))
            files += 1
    return total, files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("halvio")
    parser.add_argument("--today", default=os.path.join(ROOT, "build", f"baseline-{TODAY}",
                                                         "build", "sim", "halvio"))
    parser.add_argument("--cores", default=os.environ.get("HALVIO_BENCH_CORES", "4-7"))
    parser.add_argument("--repetitions", type=int, default=3)
    options = parser.parse_args()
    cores = options.cores
    with tempfile.TemporaryDirectory() as work:
        suite = os.path.join(work, "suite")
        os.mkdir(suite)
        scripts = make_suite(suite)
        environment = {k: v for k, v in os.environ.items() if k != "TMPDIR"}
        on_disk = {**environment, "TMPDIR": "/tmp"}
        in_memory = {**environment, "TMPDIR": "/dev/shm"}
        sides = {
            "suite": lambda: suite_run(options.halvio, suite, cores, os.path.join(work, "out"),
                                       environment),
            "suite, roots on disk": lambda: suite_run(options.halvio, suite, cores,
                                                      os.path.join(work, "out-disk"), on_disk),
            "today": lambda: today_run(options.today, scripts, cores, work, environment),
            "today, roots in memory": lambda: today_run(options.today, scripts, cores, work,
                                                        in_memory),
        }
        times = {side: [] for side in sides}
        expected = None
        for _ in range(options.repetitions):
            order = list(sides)
            random.shuffle(order)
            for side in order:
                seconds, rows = sides[side]()
                times[side].append(seconds)
                if expected is None:
                    expected = rows
                if rows != expected:
                    sys.exit(f"{side} gave other rows than the first run")
        size, files = folder_size(os.path.join(work, "out"))
        traces = sum(name.endswith(".halviotrace")
                     for _, _, names in os.walk(os.path.join(work, "out")) for name in names)

    failing = sum(result != "pass" for result in expected.values())
    load = os.getloadavg()[0]
    print(f"\n{len(scripts)} scripts x 48 combinations = {len(expected)} rows ({failing} do not "
          f"pass), cores {cores}, -j 4, {options.repetitions} repetitions, load {load:.1f}")
    floor = statistics.median(times["today"])
    print(f"{'side':<22} {'wall s (median)':>16} {'min':>8} {'max':>8} {'faster than today':>18} "
          f"{'floor: today s':>15}")
    for side, values in times.items():
        median = statistics.median(values)
        print(f"{side:<22} {median:>16.2f} {min(values):>8.2f} {max(values):>8.2f} "
              f"{floor / median:>17.2f}x {floor:>15.2f}")
    print(f"results folder of the suite: {size / 1024:.0f} KiB in {files} files, {traces} of "
          f"them traces")


if __name__ == "__main__":
    main()
