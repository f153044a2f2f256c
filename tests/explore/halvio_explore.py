"""halvio explore: faults planted in test tweaks and in the deliverables themselves are found and
shrunk to a few lines that fail `halvio run` too, one seed gives the same sessions, and bad
arguments are refused.
Run as: python3 halvio_explore.py HALVIO PLANTED_FOLDER Case [FAULT]"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HALVIO = PLANTED = FAULT = None
SECONDS = "60"

# The shrunk script's lines that are not the tweak's own setting up: at most a handful.
MOST_LINES = 6
# A fault planted in a deliverable is shrunk to this many lines at most, its expect among them.
MOST_PACKAGE_LINES = 8


def explore(*args, timeout=240, options=()):
    return subprocess.run([HALVIO, *options, "explore", *args], capture_output=True, text=True,
                          timeout=timeout)


def tweak(name):
    return os.path.join(PLANTED, name + ".dylib")


def command_lines(script):
    """The script's commands, without comments and the lines that put the tweak in place."""
    with open(script) as f:
        lines = [line.strip() for line in f]
    return [line for line in lines
            if line and not line.startswith("#") and not line.startswith("file put ")]


class ExploreCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def found(self, name, options=()):
        """Explores with the planted tweak; the script written and its command lines."""
        # Shrinking ends as soon as nothing smaller breaks the promise; its limit is only there
        # for a build with sanitizers, where every trial is slower.
        result = explore("--seconds", "60", "--seed", "23", "-j", "4", "--tweak", tweak(name),
                         "--shrink-seconds", "150", "--out", self.folder, options=options)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("seed 23", result.stdout)
        scripts = [f for f in os.listdir(self.folder) if f.endswith(".halvio")]
        self.assertEqual(len(scripts), 1, result.stdout)
        script = os.path.join(self.folder, scripts[0])
        with open(script) as f:
            self.assertIn(f.read(), result.stdout, "the script is printed as written")
        return result, script, command_lines(script)

    def replay(self, script):
        return subprocess.run([HALVIO, "run", "--quiet", script], capture_output=True,
                              text=True, timeout=120)


class PlantedCrashTest(ExploreCase):
    def test_a_crash_after_a_rare_sequence_is_shrunk_to_the_sequence(self):
        result, script, lines = self.found("PlantedCrash")
        self.assertIn("(alive): SpringBoard died (killed by signal 6)", result.stdout)
        self.assertLessEqual(len(lines), MOST_LINES, lines)
        # The sequence the fault needs: landscape, an overlay event, upside down, another.
        events = [i for i, line in enumerate(lines) if line == "activator send com.tovalde.halviopro"]
        self.assertIn("orient 4", lines)
        self.assertIn("orient 2", lines)
        self.assertLess(lines.index("orient 4"), events[0])
        self.assertLess(events[0], lines.index("orient 2"))
        replayed = self.replay(script)
        self.assertEqual(replayed.returncode, 2, replayed.stderr)
        self.assertIn("SpringBoard died (killed by signal 6)", replayed.stderr)
        self.assertIn("halvio run " + script + ": exit 2", result.stdout)


class PlantedSwipeTest(ExploreCase):
    def test_a_wrong_level_after_a_turn_mid_swipe_is_shrunk_to_the_turn(self):
        result, script, lines = self.found("PlantedSwipe")
        # The swipe promise, or the model, which also knows a move after the long press.
        self.assertRegex(result.stdout, r"\((swipe\): a move|model\): the model expects /brightness)")
        self.assertLessEqual(len(lines), MOST_LINES, lines)
        touch = [i for i, line in enumerate(lines) if line.startswith("touch down")]
        turn = [i for i, line in enumerate(lines) if line.startswith("orient")]
        move = [i for i, line in enumerate(lines) if line.startswith("touch move")]
        self.assertTrue(touch and turn and move, lines)
        self.assertLess(touch[0], turn[0])
        self.assertLess(turn[0], move[-1])
        replayed = self.replay(script)
        self.assertEqual(replayed.returncode, 1, replayed.stderr)
        self.assertRegex(replayed.stderr, r"expect /?brightness (~=|<=|>=) [-0-9.e]+: the state has")


class PlantedHangTest(ExploreCase):
    def test_a_hang_is_shrunk_to_what_leads_to_it(self):
        result, script, lines = self.found("PlantedHang", options=("--request-timeout", "2"))
        self.assertIn("(hang): SpringBoard hung", result.stdout)
        self.assertLessEqual(len(lines), MOST_LINES, lines)
        self.assertIn("lock", lines)
        self.assertEqual(lines[-1], "activator send com.tovalde.halviopro")
        replayed = self.replay(script)
        self.assertEqual(replayed.returncode, 2, replayed.stderr)
        self.assertIn("SpringBoard hung", replayed.stderr)


class PlantedClockTest(ExploreCase):
    def test_a_session_that_no_replay_repeats_is_shrunk_to_the_event(self):
        result, script, lines = self.found("PlantedClock")
        self.assertRegex(result.stdout, r"\((determinism|page)\): the state")
        self.assertLessEqual(len(lines), MOST_LINES, lines)
        self.assertIn("activator send com.tovalde.halviopro", lines)
        self.assertRegex(lines[-1], r"^expect /\w+ == ")
        # The planted number comes from the clock, so a run agrees by chance with the one the
        # script was written from about once in a hundred: of three runs, one at least fails.
        for _ in range(3):
            replayed = self.replay(script)
            if replayed.returncode != 0:
                break
        self.assertEqual(replayed.returncode, 1, replayed.stderr)
        self.assertIn(lines[-1] + ": ", replayed.stderr)


class PlantedKeysTest(ExploreCase):
    def test_a_key_dropped_from_the_settings_is_shrunk_to_the_writes_and_the_event(self):
        result, script, lines = self.found("PlantedKeys")
        self.assertIn("(keys): the settings file lost the key Increment", result.stdout)
        self.assertLessEqual(len(lines), MOST_LINES, lines)
        self.assertEqual(lines[-2], "activator send com.tovalde.halviopro")
        self.assertEqual(lines[-1], "expect /settingsFile contains Increment")
        replayed = self.replay(script)
        self.assertEqual(replayed.returncode, 1, replayed.stderr)


class PlantedPackageTest(ExploreCase):
    """The package of one fault planted in a deliverable (PlantedFaults.cmake), explored with one
    seed on two workers: the model of what the extension must do finds it."""

    def test_a_fault_planted_in_a_deliverable_is_found_by_the_model_and_shrunk(self):
        package = os.path.join(PLANTED, "faults", FAULT, "HalvioPro2.deb")
        # A build with sanitizers runs every session several times slower.
        result = explore("--seconds", SECONDS, "--seed", "1", "-j", "2", "--shrink-seconds", "150",
                         "--out", self.folder, options=("--package", package))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("broke a promise (model): the model expects", result.stdout)
        [script] = [f for f in os.listdir(self.folder) if f.endswith(".halvio")]
        script = os.path.join(self.folder, script)
        lines = command_lines(script)
        self.assertLessEqual(len(lines), MOST_PACKAGE_LINES, lines)
        self.assertTrue(lines[-1].startswith("expect /"), lines)
        replayed = subprocess.run([HALVIO, "--package", package, "run", "--quiet", script],
                                  capture_output=True, text=True, timeout=120)
        self.assertEqual(replayed.returncode, 1, replayed.stderr)
        self.assertIn(lines[-1] + ": the state has", replayed.stderr)


class CorpusTest(ExploreCase):
    def test_the_explore_build_keeps_sessions_that_reach_new_code_and_starts_from_them(self):
        corpus = os.path.join(self.folder, "corpus")
        args = ("--seconds", "4", "--seed", "7", "-j", "2", "--releases", "8.2,9.3",
                "--corpus", corpus, "--out", self.folder)
        first = explore(*args)
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        self.assertIn("steered by the explore build's coverage", first.stdout)
        self.assertRegex(first.stdout, r"the deliverables' code reached \(the explore build, by "
                                       r"gcov\): tweak \d+ of \d+ lines \(\d+%\), \d+ of \d+ branches")
        kept = [f for f in os.listdir(corpus) if f.endswith(".halvio")]
        self.assertGreater(len(kept), 0, first.stdout)
        self.assertIn(f"kept in {corpus} (0 there at the start)", first.stdout)
        # Each kept session is a script that runs.
        replayed = subprocess.run([HALVIO, "run", "--quiet", os.path.join(corpus, kept[0])],
                                  capture_output=True, text=True, timeout=120)
        self.assertEqual(replayed.returncode, 0, replayed.stderr)
        second = explore(*args)
        self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
        self.assertIn(f"({len(kept)} there at the start)", second.stdout)
        self.assertRegex(second.stdout, r"[1-9]\d* sessions were made from kept ones")


    def test_a_corpus_given_is_made_into_sessions_whatever_the_package(self):
        corpus = os.path.join(self.folder, "corpus")
        os.makedirs(corpus)
        with open(os.path.join(corpus, "kept.halvio"), "w") as f:
            f.write("# a kept session\ndevice ios=8.2\nboot\nactivator send com.tovalde.halviopro\n"
                    "touch down 100 400\ntouch move 110 400\nwait 6\n")
        package = os.path.join(PLANTED, "faults", "PaneHeart", "HalvioPro2.deb")
        result = explore("--seconds", "3", "--seed", "7", "-j", "1", "--releases", "8.2",
                         "--corpus", corpus, "--out", self.folder, options=("--package", package))
        self.assertNotIn("steered by the explore build's coverage", result.stdout)
        self.assertRegex(result.stdout, r"corpus: 0 sessions reached new code, [1-9]\d* sessions "
                                        r"were made from kept ones; kept in \S+ \(1 there at the "
                                        r"start\)")
        self.assertEqual(os.listdir(corpus), ["kept.halvio"])


class SlowHostTest(ExploreCase):
    def test_a_host_slower_than_the_time_limit_is_given_more_time_and_breaks_nothing(self):
        # Every SpringBoard takes 1.5 s to load, past the limit of 1 s: each run, its replay and
        # its run through the page are given four times as long once, and go on.
        result = explore("--sessions", "1", "--seed", "5", "-j", "1", "--releases", "9.3",
                         "--idioms", "phone", "--tweak", tweak("PlantedSlow"), "--out",
                         self.folder, options=("--request-timeout", "1"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("every promise held (seed 5)", result.stdout)
        self.assertIn("slow processes, given 1 s a request and 4 s the second time", result.stdout)
        self.assertIn("0 sessions left unjudged", result.stdout)
        self.assertIn("session 0: SpringBoard hung: no answer to boot within 1 s; it was killed; "
                      "given 4 s it went on", result.stdout)
        self.assertIn("session 0: a replay: SpringBoard hung: no answer to boot within 1 s",
                      result.stdout)
        self.assertNotIn("determinism", result.stdout)
        self.assertEqual(os.listdir(self.folder), [])


class ClaimsTest(ExploreCase):
    """The workers of -j N share, beside the stop file, the sessions they are shrinking: one that
    finds a break above a session being shrunk waits for it, and gives way once it is reported.
    Here one worker runs alone, its one session (session 1 of seed 2 on iOS 11, which the planted
    fault breaks) beside the claim of a worker 0 that is not there."""

    def worker(self, claims):
        stop = os.path.join(self.folder, "stop")
        open(stop, "w").close()
        with open(stop + ".claims", "w") as f:
            f.write(claims)
        package = os.path.join(PLANTED, "faults", "PaneHeart", "HalvioPro2.deb")
        return stop, subprocess.Popen(
            [HALVIO, "--package", package, "explore", "--worker", "1", "--workers", "2", "--stop",
             stop, "--seed", "2", "--sessions", "2", "--seconds", "120", "--shrink-seconds", "30",
             "--releases", "11.0", "--idioms", "phone"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def report(self, worker):
        out, err = worker.communicate(timeout=240)
        self.assertEqual(worker.returncode, 0, err)
        return json.loads(out.splitlines()[-1])

    def test_a_break_above_a_shrink_waits_for_it_and_gives_way_once_it_is_reported(self):
        stop, worker = self.worker("+0\n")
        # Session 0 reported once the worker's own session has run: its device was installed
        # beside its root, and the root is gone.
        folder = os.path.join(self.folder, "worker-1")
        for there in (True, False):
            while (os.path.exists(os.path.join(folder, "installed" if there else "device1"))
                   != there and worker.poll() is None):
                time.sleep(0.02)
        with open(stop, "a") as f:
            f.write("0\n")
        report = self.report(worker)
        self.assertEqual(report["sessions"], 1, report)
        self.assertIsNone(report["failure"], report)
        # It waited: it never began to shrink its own.
        with open(stop + ".claims") as f:
            self.assertEqual(f.read(), "+0\n")

    def test_a_shrink_that_ended_unjudged_holds_no_one_back(self):
        _, worker = self.worker("+0\n-0\n")
        report = self.report(worker)
        self.assertEqual(report["failure"]["session"], 1, report)
        self.assertEqual(report["failure"]["promise"], "model", report)


class SeedTest(ExploreCase):
    def run_seed(self, jobs):
        out = tempfile.mkdtemp(dir=self.folder)
        result = explore("--seconds", "120", "--sessions", "10", "--seed", "3", "-j", str(jobs),
                         "--tweak", tweak("PlantedCrash"), "--out", out)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        [script] = os.listdir(out)
        with open(os.path.join(out, script)) as f:
            return script, f.read()

    def test_one_seed_finds_the_same_first_failure_whatever_runs_at_once(self):
        once = self.run_seed(1)
        self.assertEqual(self.run_seed(1), once)
        self.assertEqual(self.run_seed(3), once)

    def test_a_package_that_keeps_its_promises_passes_with_its_seed_printed(self):
        result = explore("--sessions", "3", "--seed", "99", "-j", "3", "--releases", "8.2,9.3",
                         "--idioms", "phone", "--out", self.folder)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, r"3 sessions, \d+ actions")
        self.assertIn("every promise held (seed 99)", result.stdout)
        self.assertEqual(os.listdir(self.folder), [])


class ArgumentsTest(ExploreCase):
    def test_bad_arguments_are_refused_with_the_usage_before_any_device_starts(self):
        for args, said in [
            (["--releases", "4.0"], "release"),
            (["--idioms", "watch"], "watch"),
            (["--tweak", os.path.join(self.folder, "missing.dylib")], "missing.dylib"),
            (["--seconds", "-1"], "seconds"),
            (["-j", "0"], "jobs"),
        ]:
            with self.subTest(args=args):
                result = explore(*args, timeout=60)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(said, result.stderr)
                self.assertNotIn("sessions,", result.stdout)

    def test_explore_takes_no_root(self):
        result = subprocess.run([HALVIO, "--root", self.folder, "explore"], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertIn("--root does not apply", result.stderr)


if __name__ == "__main__":
    HALVIO, PLANTED = sys.argv[1], sys.argv[2]
    FAULT = sys.argv[4] if len(sys.argv) > 4 else None
    SECONDS = sys.argv[5] if len(sys.argv) > 5 else SECONDS
    unittest.main(argv=[sys.argv[0], sys.argv[3]])
