"""The files halvio writes: a trace that is the script or the package, or that cannot be kept (a
full disk, a size limit, a folder that is none), is refused or named with the reason and fails
the run; a symbolic link planted at a name halvio chooses is refused, never written through;
explore's folder is checked before any session; every entry of a trace is in the file as the
next line runs, and a run stopped by a signal ends its trace at the line it was on.
Run as: python3 halvio_outputs.py HALVIO TEST_TWEAK TEST_TWEAK_FILTER PLANTED_FOLDER Case.test"""

import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HALVIO = TWEAK = TWEAK_FILTER = PLANTED = None
LIMIT = 120  # seconds a run may take, however loaded the machine
PASSING = "boot\nwait 1\nexpect brightness == 0.5\n"


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def halvio(*args, **options):
    return subprocess.run([HALVIO, *args], capture_output=True, text=True, timeout=LIMIT,
                          **options)


def read(path):
    with open(path) as f:
        return f.read()


def trace_lines(path):
    with open(path) as f:
        return [json.loads(line) for line in f]


class OutputCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.victim = write(self.folder, "victim", "a host file's own bytes\n")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def assertVictimUntouched(self):
        with open(self.victim) as f:
            self.assertEqual(f.read(), "a host file's own bytes\n")


class TraceTest(OutputCase):
    def test_a_trace_that_is_what_the_run_reads_is_refused_before_anything_is_written(self):
        script = write(self.folder, "s.halvio", PASSING)
        os.link(script, os.path.join(self.folder, "hard"))
        os.symlink(script, os.path.join(self.folder, "soft"))
        package = os.path.join(self.folder, "copy.deb")
        shutil.copy(os.path.join(os.path.dirname(HALVIO), "..", "HalvioPro2.deb"), package)
        cases = [([script], script, "the script"), ([os.path.join(self.folder, "hard")], script,
                                                    "the script"),
                 ([os.path.join(self.folder, "soft")], script, "the script"),
                 ([package, "--package", package], package, "the package")]
        for trace, named, what in cases:
            with self.subTest(trace=trace[0]):
                extra = trace[1:]
                result = halvio(*extra, "run", "--trace", trace[0], script)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(f"the trace {trace[0]} is {what} {named}", result.stderr)
                self.assertEqual(result.stdout, "", "no line ran")
                with open(script) as f:
                    self.assertEqual(f.read(), PASSING)
        self.assertGreater(os.path.getsize(package), 1000)

    def test_a_trace_that_cannot_be_kept_is_named_with_the_reason_and_fails_the_run(self):
        script = write(self.folder, "s.halvio", PASSING)
        big = write(self.folder, "big.halvio", "boot\n" + f"say {'x' * 65536}\n" * 200)
        os.mkdir(os.path.join(self.folder, "folder"))
        a_file = os.path.join(self.folder, "victim")

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (8 << 20, 8 << 20))

        cases = [("/dev/full", script, None, "No space left on device"),
                 (os.path.join(self.folder, "t"), big, small_files, "File too large"),
                 (os.path.join(a_file, "t"), script, None, "Not a directory"),
                 (os.path.join(self.folder, "folder"), script, None, "a folder is there")]
        for trace, run, before, why in cases:
            with self.subTest(trace=trace, why=why):
                result = halvio("run", "--quiet", "--trace", trace, run, preexec_fn=before)
                self.assertNotEqual(result.returncode, 0, result.stderr)
                self.assertIn(trace, result.stderr)
                self.assertIn(why, result.stderr)
        self.assertVictimUntouched()

    def test_a_trace_named_by_the_person_is_written_where_its_link_leads(self):
        """Unlike the names halvio chooses, a name given on purpose (a link to a file, or
        /dev/stdout) is written where it leads."""
        script = write(self.folder, "s.halvio", PASSING)
        target = os.path.join(self.folder, "kept.halviotrace")
        link = os.path.join(self.folder, "s.halviotrace")
        os.symlink(target, link)
        result = halvio("run", "--quiet", "--trace", link, script)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(trace_lines(target)[-1], {"end": {"exit": 0, "entries": 3}})
        result = halvio("run", "--quiet", "--trace", "/dev/stdout", script)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(json.loads(result.stdout.splitlines()[-1]),
                         {"end": {"exit": 0, "entries": 3}})

    def test_the_time_before_a_line_is_told_only_where_the_line_moved_the_clock(self):
        script = write(self.folder, "s.halvio", "boot\nwait 1.5\nbrightness 0.7\nstate time\n")
        trace = os.path.join(self.folder, "s.halviotrace")
        result = halvio("run", "--quiet", "--trace", trace, script)
        self.assertEqual(result.returncode, 0, result.stderr)
        entries = trace_lines(trace)[1:-1]
        self.assertEqual([(e["line"], e.get("t0"), e["t"]) for e in entries],
                         [("boot", None, 0), ("wait 1.5", 0, 1.5), ("brightness 0.7", None, 1.5),
                          ("state time", None, 1.5)])

    def hanging_script(self):
        tweaks = "/Library/MobileSubstrate/DynamicLibraries/HalvioTestTweak"
        return write(self.folder, "hang.halvio", f"""\
file put {tweaks}.dylib "{TWEAK}"
file put {tweaks}.plist "{TWEAK_FILTER}"
boot
wait 2
activator send test.block
say never
""")

    def test_each_entry_is_in_the_file_as_the_next_line_runs_and_a_signal_ends_the_trace(self):
        trace = os.path.join(self.folder, "hang.halviotrace")
        tmp = os.path.join(self.folder, "tmp")
        os.mkdir(tmp)
        run = subprocess.Popen([HALVIO, "--request-timeout", "600", "run", "--quiet", "--trace",
                                trace, self.hanging_script()], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, env={**os.environ, "TMPDIR": tmp})
        try:
            # Line 5 never ends: the entry of line 4 must be in the file while it hangs.
            deadline = time.monotonic() + LIMIT
            while not os.path.exists(trace) or '"wait 2"' not in read(trace):
                self.assertLess(time.monotonic(), deadline, "line 4's entry never came")
                self.assertIsNone(run.poll(), run.stderr.read() if run.poll() is not None else "")
                time.sleep(0.05)
            run.send_signal(signal.SIGTERM)
            self.assertEqual(run.wait(timeout=LIMIT), 128 + signal.SIGTERM)
        finally:
            run.kill()
            run.wait()
            run.stderr.close()
        lines = trace_lines(trace)
        self.assertEqual([entry["n"] for entry in lines[1:-1]], [1, 2, 3, 4])
        self.assertEqual(lines[-1], {"end": {"exit": 143, "signal": 15, "entries": 4, "during": {
            "n": 5, "line": "activator send test.block"}}})
        self.assertEqual(os.listdir(tmp), [])


class ExploreOutputTest(OutputCase):
    def test_the_folder_is_checked_before_any_session_runs(self):
        a_file = self.victim
        for out, why in [(a_file, "it is no folder"),
                         (os.path.join(a_file, "found"), "cannot make the folder")]:
            with self.subTest(out=out):
                result = halvio("explore", "--seconds", "30", "--out", out)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(f"--out {out}: {why}", result.stderr)
                self.assertNotIn("sessions", result.stdout)
        self.assertVictimUntouched()

    def test_a_link_at_the_name_of_the_script_found_is_refused_not_written_through(self):
        out = os.path.join(self.folder, "found")
        os.mkdir(out)
        # The name is the seed's and the session's: a link at each a session could have.
        for session in range(1000):
            os.symlink(self.victim, os.path.join(out, f"explore-23-{session}.halvio"))
        result = halvio("explore", "--seconds", "60", "--seed", "23", "-j", "4", "--tweak",
                        os.path.join(PLANTED, "PlantedCrash.dylib"), "--shrink-seconds", "150",
                        "--out", out)
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertIn("a symbolic link stands there, and halvio writes through none",
                      result.stderr)
        self.assertIn("# halvio explore --seed 23: session", result.stderr, "the script is shown")
        self.assertVictimUntouched()


class MatrixOutputTest(OutputCase):
    def test_what_stands_at_a_rows_trace_is_refused_and_named_and_the_table_stays(self):
        script = write(self.folder, "m.halvio", "boot\nexpect release == none\n")
        output = os.path.join(self.folder, "out")
        traces = os.path.join(output, "traces", "m.halvio")
        os.makedirs(traces)
        os.symlink(self.victim, os.path.join(traces, "8.2-phone.halviotrace"))
        os.mkdir(os.path.join(traces, "9.3-phone.halviotrace"))
        result = halvio("matrix", "--releases", "7.1,8.2,9.3", "--idioms", "phone", "--output",
                        output, script)
        self.assertNotEqual(result.returncode, 0, result.stderr)
        self.assertIn("m.halvio: 3 combinations: 0 pass, 3 failed expect", result.stdout)
        self.assertIn("cannot keep the trace of 8.2 phone as ", result.stderr)
        self.assertIn("a symbolic link stands there", result.stderr)
        self.assertIn("cannot keep the trace of 9.3 phone as ", result.stderr)
        self.assertIn("a folder is there", result.stderr)
        self.assertVictimUntouched()
        kept = trace_lines(os.path.join(traces, "7.1-phone.halviotrace"))
        self.assertEqual(kept[-1]["end"]["failed"], 1)
        # The matrix's traces come from the one writer: the time before only where it moved.
        self.assertTrue(all("t0" not in line for line in kept), kept)


if __name__ == "__main__":
    HALVIO, TWEAK, TWEAK_FILTER, PLANTED = map(os.path.abspath, sys.argv[1:5])
    del sys.argv[1:5]
    unittest.main()
