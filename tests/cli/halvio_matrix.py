"""halvio matrix: one script on many releases and idioms at once, answered as a table, JSON lines
or JUnit XML. Run as: python3 halvio_matrix.py HALVIO TEST_TWEAK TEST_TWEAK_FILTER Case.test"""

import atexit
import fcntl
import json
import os
import pty
import re
import struct
import shutil
import subprocess
import sys
import tempfile
import termios
import unittest
import xml.etree.ElementTree as ElementTree

from terminal import Terminal

HALVIO = TWEAK = TWEAK_FILTER = None

# A step on the default settings: on the iOS 8 releases the level before it lands in
# SpringBoard's preferences; elsewhere SpringBoard's file is not touched.
STEP = """\
defaults write com.tovalde.halviopro lumaStep -bool true
boot
activator send com.tovalde.brightnesslistener.up
expect brightness ~= 0.55
"""


def quoted(path):
    """A path as one word of a script, whatever it holds."""
    return '"' + path.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_script(folder, text, name="m.halvio"):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def matrix(*args, timeout=300):
    return subprocess.run([HALVIO, *args], capture_output=True, text=True, timeout=timeout)


def table_rows(stdout):
    """The table's rows by combination: {("8.2", "phone"): [result, line, what]}."""
    lines = stdout.splitlines()
    header = lines[0].split()
    assert header[:2] == ["release", "idiom"], lines[0]
    starts = [lines[0].index(word) for word in header]
    rows = {}
    for line in lines[1:]:
        cells = [line[a:b].strip() for a, b in zip(starts, starts[1:] + [None])]
        rows[(cells[0], cells[1])] = cells[2:]
    return rows


class MatrixCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def hanging_script(self):
        """Floods the console on 8.1 (more than a pipe holds, which must not stall the row),
        hangs SpringBoard on 8.2 and crashes it on 9.3."""
        tweaks = "/Library/MobileSubstrate/DynamicLibraries/HalvioTestTweak"
        return write_script(self.folder, f"""\
file put {tweaks}.dylib {quoted(TWEAK)}
file put {tweaks}.plist {quoted(TWEAK_FILTER)}
boot
activator@==8.1 send test.flood
activator@==8.2 send test.block
crash@==9.3 springboard
expect brightness == 0.5
""")


class TableTest(MatrixCase):
    def test_the_release_that_fails_is_named_with_its_line_and_what_the_state_held(self):
        script = write_script(self.folder, STEP + "expect springboardPrefs == null\n")
        result = matrix("matrix", "--releases", "7.1,8.2,9.3", "--idioms", "phone", "-j", "3",
                        script)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        rows = table_rows(result.stdout.split("\nm.halvio:")[0])
        self.assertEqual(set(rows), {("7.1", "phone"), ("8.2", "phone"), ("9.3", "phone")})
        self.assertEqual(rows[("7.1", "phone")][0], "pass")
        self.assertEqual(rows[("9.3", "phone")][0], "pass")
        result_name, line, what = rows[("8.2", "phone")]
        self.assertEqual((result_name, line), ("failed expect", "5"))
        self.assertIn("expect springboardPrefs == null", what)
        self.assertIn('the state has {"SBBacklightLevel2":0.5}', what)
        self.assertIn("m.halvio: 3 combinations: 2 pass, 1 failed expect", result.stdout)

    def test_a_failed_object_expectation_shows_what_differs_cut_to_the_terminals_width(self):
        """The table's cell tells the keys that differ in one line, cut to the width of the
        terminal (or of $COLUMNS, or of a log's line elsewhere); the JSON keeps the whole."""
        script = write_script(self.folder, "boot\nactivator send com.tovalde.halviopro\n"
                                           'expect overlay has {"visible": false, "alpha": 0.5, '
                                           '"level": 1, "colour": "red"}\n')
        args = ["matrix", "--releases", "9.3", "--idioms", "phone", script]
        rows = [json.loads(line) for line in matrix(*args, "--json").stdout.splitlines()]
        self.assertEqual([r["path"] for r in rows[0]["diff"]],
                         ["/overlay/alpha", "/overlay/colour", "/overlay/level", "/overlay/visible"])
        self.assertNotIn("windowsShown", rows[0]["message"])
        whole = rows[0]["message"] + ": /overlay/alpha: expected 0.5, actual 0.1; " \
                                     '/overlay/colour: expected "red", actual none; ' \
                                     "/overlay/level: expected 1, actual 2002.0; " \
                                     "/overlay/visible: expected false, actual true"
        plain = {name: value for name, value in os.environ.items() if name != "COLUMNS"}
        widths = {}
        for columns in (None, "90"):
            piped = subprocess.run([HALVIO, *args], capture_output=True, text=True, timeout=300,
                                   env={**plain, "COLUMNS": columns} if columns else plain)
            self.assertEqual(piped.returncode, 1, piped.stderr)
            lines = piped.stdout.splitlines()
            widths[columns] = len(lines[1])
            what = lines[1][lines[1].index("expect overlay"):]
            self.assertTrue(what.endswith("...") and whole.startswith(what[:-3]), lines[1])
        self.assertEqual(widths, {None: 160, "90": 90})
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 70, 0, 0))
            os.execve(HALVIO, [HALVIO, *args], {**os.environ, "COLUMNS": "200"})
        seen = b""
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        os.waitpid(pid, 0)
        os.close(fd)
        # Colour takes no columns.
        at_terminal = re.sub(r"\x1b\[[0-9;]*m", "", seen.decode()).replace("\r\n", "\n")
        self.assertEqual(at_terminal.splitlines()[1], lines[1][:67] + "...")

    def test_results_in_colour_at_a_terminal_as_a_run_s_unless_no_color(self):
        script = write_script(self.folder, STEP + "expect springboardPrefs == null\n")
        args = ["matrix", "--releases", "7.1,8.2", "--idioms", "phone", script]
        for env, coloured in (({}, True), ({"NO_COLOR": "1"}, False)):
            with self.subTest(coloured=coloured):
                plain = {name: value for name, value in os.environ.items() if name != "NO_COLOR"}
                terminal = Terminal(HALVIO, {**plain, "TERM": "dumb", **env}, *args)
                self.assertEqual(terminal.finish(), 1)
                seen = terminal.seen.decode()
                self.assertEqual("7.1      phone  \x1b[32mpass\x1b[0m\r\n" in seen, coloured, seen)
                self.assertEqual("\x1b[31mfailed expect\x1b[0m  5" in seen, coloured, seen)
                self.assertEqual("\x1b[" in seen, coloured, seen)
        self.assertNotIn("\x1b[", matrix(*args).stdout)



class GuardTest(MatrixCase):
    def test_guarded_expectations_hold_on_every_combination(self):
        script = write_script(self.folder, STEP + """\
expect@8.0-8.4 springboardPrefs.SBBacklightLevel2 == 0.5
expect@<8.0 springboardPrefs == null
expect@>=9.0 springboardPrefs == null
expect@==8.2 release == "8.2"
expect@!=8.2 release != "8.2"
expect@pad idiom == pad
expect@phone idiom == phone
expect@>=9.0,pad release == "9.3"
""")
        result = matrix("matrix", "--releases", "7.1,8.2,9.3", "-j", "3", script)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        rows = table_rows(result.stdout.split("\nm.halvio:")[0])
        self.assertEqual(len(rows), 6)
        self.assertEqual({cells[0] for cells in rows.values()}, {"pass"})

    def test_a_plain_run_honours_the_guards_against_its_own_release(self):
        script = write_script(self.folder, "device ios=8.2\n" + STEP + """\
expect@<8.2 brightness == 9
expect@>=8.2,phone springboardPrefs.SBBacklightLevel2 == 0.5
say@pad not said on a phone
""")
        result = matrix("--json", "run", script)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        answers = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual([a.get("answer") for a in answers[-2:]], ["skipped", "ok"])
        self.assertNotIn("not said", result.stdout)
        # Settings given on the command line come before the script's own.
        failing = matrix("run", "--device", "ios=9.3", "--device", "idiom=pad", script)
        self.assertEqual(failing.returncode, 0, failing.stdout + failing.stderr)
        pad = write_script(self.folder, "expect@pad idiom == phone\n", "pad.halvio")
        on_pad = matrix("run", "--device", "idiom=pad", pad)
        self.assertEqual(on_pad.returncode, 1, on_pad.stdout + on_pad.stderr)
        self.assertIn('the state has "pad"', on_pad.stderr)



class ArgumentsTest(MatrixCase):
    def test_a_key_the_script_sets_itself_wins_over_the_combination(self):
        script = write_script(self.folder, "device ios=8.2 brightness=0.3\nboot\n"
                                           'expect release == "8.2"\nexpect brightness == 0.3\n')
        result = matrix("matrix", "--releases", "7.1,9.3", "--idioms", "pad", "-j", "2", script)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_bad_script_on_one_combination_exits_2(self):
        script = write_script(self.folder, "boot\nexpect@==9.3 overlay.visible == false\n")
        result = matrix("matrix", "--releases", "8.2,9.3", "--idioms", "phone", "-j", "2", script)
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        rows = table_rows(result.stdout.split("\nm.halvio:")[0])
        self.assertEqual(rows[("8.2", "phone")][0], "pass")
        self.assertEqual(rows[("9.3", "phone")][:2], ["bad script", "2"])
        self.assertIn("overlay is null", rows[("9.3", "phone")][2])

    def test_a_line_that_is_not_utf8_is_a_bad_script(self):
        script = write_script(self.folder, "boot\n")
        with open(script, "ab") as f:
            f.write(b"say \xff bad\n")
        result = subprocess.run([HALVIO, "matrix", "--releases", "9.3", "--idioms", "phone",
                                 script], capture_output=True, timeout=300)
        stdout = result.stdout.decode(errors="replace")
        self.assertEqual(result.returncode, 2, stdout)
        rows = table_rows(stdout.split("\nm.halvio:")[0])
        self.assertEqual(rows[("9.3", "phone")][:2], ["bad script", "2"])
        self.assertIn("not UTF-8", rows[("9.3", "phone")][2])

    def test_bad_lists_and_guards_are_usage_errors_before_any_device_starts(self):
        good = write_script(self.folder, "boot\n")
        bad_guard = write_script(self.folder, "boot\nsay hello\nexpect@9.0 brightness == 0.5\n",
                                 "guard.halvio")
        cases = [
            (["--releases", "8.5", good], "'8.5' is no release; the profile table knows 5.0, 6.0"),
            (["--releases", "9.0-8.0", good], "no range of releases"),
            (["--releases", "14.0-15.0", good], "holds no release"),
            (["--idioms", "tv", good], "'tv' is no idiom"),
            (["--orientations", "7", good], "'7' is no orientation"),
            (["-j", "0", good], "--jobs"),
            ([bad_guard], "guard.halvio:3: '9.0' is no condition"),
            ([os.path.join(self.folder, "missing.halvio")], "cannot read the script"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = matrix("matrix", *args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, "")
        result = matrix("run", bad_guard)
        self.assertEqual(result.returncode, 2)
        self.assertIn("guard.halvio:3: '9.0' is no condition", result.stderr)



class HangTest(MatrixCase):
    def test_a_hung_combination_ends_at_the_request_limit_and_only_its_row_fails(self):
        result = matrix("--request-timeout", "10", "matrix", "--releases", "8.1,8.2,8.3,9.3",
                        "--idioms", "phone", "-j", "4", "--json", self.hanging_script())
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        rows = {row["release"]: row for row in map(json.loads, result.stdout.splitlines())}
        self.assertEqual([rows[r]["result"] for r in ("8.1", "8.2", "8.3", "9.3")],
                         ["pass", "hung", "pass", "crashed"])
        self.assertEqual(rows["8.2"]["line"], 5)
        self.assertIn("SpringBoard hung", rows["8.2"]["message"])
        self.assertIn("SpringBoard: blocked in process", rows["8.2"]["console"])
        self.assertEqual(rows["9.3"]["line"], 7)
        self.assertIn("SpringBoard had died (killed by signal 6)", rows["9.3"]["message"])
        self.assertIn("1 crashed, 1 hung", result.stderr)

    def test_a_hung_combination_ends_at_the_row_limit(self):
        # A row ended at its limit keeps the trace it made as it ran (--traces all); under
        # --traces failed it would not be run a second time for one.
        output = os.path.join(self.folder, "out")
        traces = os.path.join(output, "traces", "m.halvio")
        result = matrix("--request-timeout", "600", "matrix", "--row-timeout", "30", "--releases",
                        "8.1,8.2", "--idioms", "phone", "-j", "2", "--json", "--traces", "all",
                        "--output", output, self.hanging_script())
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        rows = {row["release"]: row for row in map(json.loads, result.stdout.splitlines())}
        self.assertEqual(rows["8.1"]["result"], "pass")
        self.assertEqual(rows["8.2"]["result"], "hung")
        self.assertEqual((rows["8.2"]["line"], rows["8.2"]["command"]),
                         (5, "activator@==8.2 send test.block"))
        self.assertIn("row's limit of 30 s", rows["8.2"]["message"])
        # Its trace holds every line before the one it hung on, and ends saying where it stopped.
        with open(os.path.join(traces, "8.2-phone.halviotrace")) as f:
            lines = [json.loads(line) for line in f]
        self.assertEqual([line["n"] for line in lines[1:-1]], [1, 2, 3, 4])
        self.assertEqual(lines[-1]["end"]["signal"], 15)
        self.assertEqual(lines[-1]["end"]["during"],
                         {"n": 5, "line": "activator@==8.2 send test.block"})



class ReportTest(MatrixCase):
    def test_json_lines_and_junit_xml_describe_every_row(self):
        script = write_script(self.folder, STEP + "expect springboardPrefs == null\n")
        junit = os.path.join(self.folder, "report.xml")
        result = matrix("matrix", "--releases", "8.1-8.2,9.3", "--json", "--junit", junit,
                        "-j", "3", script)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        rows = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual([(r["release"], r["idiom"]) for r in rows],
                         [(r, i) for r in ("8.1", "8.2", "9.3") for i in ("phone", "pad")])
        failed = [r for r in rows if r["result"] != "pass"]
        self.assertEqual(len(failed), 4)
        self.assertEqual({r["release"] for r in failed}, {"8.1", "8.2"})
        for row in failed:
            self.assertEqual(row["result"], "failed expect")
            self.assertEqual(row["line"], 5)
            self.assertEqual(row["command"], "expect springboardPrefs == null")
            self.assertEqual(row["held"], {"SBBacklightLevel2": 0.5})
        self.assertIn("6 combinations: 2 pass, 4 failed expect", result.stderr)

        suite = ElementTree.parse(junit).getroot().find("testsuite")
        self.assertEqual((suite.get("tests"), suite.get("failures"), suite.get("errors")),
                         ("6", "4", "0"))
        cases = {case.get("name"): case for case in suite.findall("testcase")}
        self.assertEqual(set(cases), {f"{r} {i}" for r in ("8.1", "8.2", "9.3")
                                      for i in ("phone", "pad")})
        self.assertIsNone(cases["9.3 pad"].find("failure"))
        failure = cases["8.2 pad"].find("failure")
        self.assertEqual(failure.get("type"), "failed expect")
        self.assertIn("expect springboardPrefs == null", failure.get("message"))
        self.assertIn("m.halvio:5:", failure.text)
        self.assertIn('the state has {"SBBacklightLevel2":0.5}', failure.text)

    def test_junit_marks_hung_and_crashed_rows_as_errors(self):
        junit = os.path.join(self.folder, "report.xml")
        result = matrix("--request-timeout", "10", "matrix", "--releases", "8.2,9.3", "--idioms",
                        "pad", "--junit", junit, "-j", "2", self.hanging_script())
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        suite = ElementTree.parse(junit).getroot().find("testsuite")
        self.assertEqual((suite.get("failures"), suite.get("errors")), ("0", "2"))
        types = {case.get("name"): case.find("error").get("type")
                 for case in suite.findall("testcase")}
        self.assertEqual(types, {"8.2 pad": "hung", "9.3 pad": "crashed"})

    def test_a_crashed_row_names_where_it_struck(self):
        tweaks = "/Library/MobileSubstrate/DynamicLibraries/HalvioTestTweak"
        script = write_script(self.folder, f"""\
file put {tweaks}.dylib {quoted(TWEAK)}
file put {tweaks}.plist {quoted(TWEAK_FILTER)}
boot
activator send test.abort
""")
        junit = os.path.join(self.folder, "report.xml")
        result = matrix("matrix", "--releases", "9.3", "--idioms", "phone", "--json",
                        "--junit", junit, script)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        row = json.loads(result.stdout)
        self.assertEqual(row["result"], "crashed")
        site = next(frame for frame in row["stack"] if frame.get("file", "").endswith(
            "HalvioTestTweak.cpp"))
        self.assertIn("giveUp", site["function"])
        self.assertEqual(row["stack"][-1]["function"], "main")
        error = ElementTree.parse(junit).getroot().find("testsuite/testcase/error")
        self.assertIn(f"giveUp() at {site['file']}:{site['line']}", error.get("message"))
        self.assertIn(f"giveUp() at {site['file']}:{site['line']}\n", error.text)

    def test_orientations_are_a_third_axis(self):
        script = write_script(self.folder, "boot\nexpect@>=8.0 orientation >= 3\n")
        result = matrix("matrix", "--releases", "9.3", "--idioms", "phone", "--orientations",
                        "3-4", "-j", "2", "--json", script)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        rows = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual([r["orientation"] for r in rows], [3, 4])


def suite_rows(stdout):
    """The table's rows of a matrix of many scripts: {(script, release, idiom): [result, ...]}."""
    lines = stdout.splitlines()
    header = lines[0].split()
    assert header[:3] == ["script", "release", "idiom"], lines[0]
    starts = [lines[0].index(word) for word in header]
    rows = {}
    for line in lines[1:]:
        if not line.strip() or line.startswith(("note:", "results in", "open them")) or \
                ": " in line[:starts[1]]:
            break
        cells = [line[a:b].strip() for a, b in zip(starts, starts[1:] + [None])]
        rows[tuple(cells[:3])] = cells[3:]
    return rows


class SuiteCase(MatrixCase):
    """A suite in a folder: a script that passes everywhere, one that fails on iOS 8, one with a
    line that is bad, and one whose device crashes."""

    def setUp(self):
        super().setUp()
        self.suite = os.path.join(self.folder, "suite")
        os.mkdir(self.suite)
        self.scripts = {
            "pass": write_script(self.suite, STEP, "a-pass.halvio"),
            "fail": write_script(self.suite, STEP + "expect springboardPrefs == null\n",
                                 "b-fail.halvio"),
            "bad": write_script(self.suite, "boot\nexpect@>=9.0 overlay.visible == false\n",
                                "c-bad.halvio"),
            "crash": write_script(self.suite, "boot\ncrash springboard\n"
                                  "activator send com.tovalde.halviopro\n", "d-crash.halvio"),
        }
        self.axes = ["--releases", "8.2,9.3", "--idioms", "phone", "-j", "8"]


class SuiteTest(SuiteCase):
    def test_every_script_on_every_combination_in_one_table_json_and_junit(self):
        # A folder, a file named again (taken once) and a pattern the shell left alone.
        result = matrix("matrix", self.suite, self.scripts["pass"],
                        os.path.join(self.suite, "*-fail.halvio"), *self.axes)
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        rows = suite_rows(result.stdout)
        self.assertEqual(len(rows), 8)
        expected = {"pass": ["pass", "pass"], "fail": ["failed expect", "pass"],
                    "bad": ["pass", "bad script"], "crash": ["crashed", "crashed"]}
        for kind, results in expected.items():
            for release, wanted in zip(("8.2", "9.3"), results):
                self.assertEqual(rows[(self.scripts[kind], release, "phone")][0], wanted,
                                 (kind, release))
        self.assertIn("4 scripts: 8 combinations: 4 pass, 1 failed expect, 1 bad script, "
                      "2 crashed", result.stdout)
        self.assertIn("8 at once", result.stdout)

        result = matrix("matrix", self.suite, *self.axes, "--json", "--junit", "all.xml")
        rows = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual([row["script"] for row in rows],
                         [self.scripts[k] for k in ("pass", "fail", "bad", "crash") for _ in "xy"])
        suites = ElementTree.parse("all.xml").getroot().findall("testsuite")
        self.assertEqual([suite.get("name") for suite in suites],
                         [self.scripts[k] for k in ("pass", "fail", "bad", "crash")])
        self.assertEqual([(s.get("tests"), s.get("failures"), s.get("errors")) for s in suites],
                         [("2", "0", "0"), ("2", "1", "0"), ("2", "0", "1"), ("2", "0", "2")])

    def test_shards_split_the_rows_of_every_script_and_never_claim_more_at_once(self):
        whole = matrix("--json", "matrix", self.suite, *self.axes)
        every = [(r["script"], r["release"]) for r in map(json.loads, whole.stdout.splitlines())]
        seen = []
        for k in (1, 2, 3):
            result = matrix("--json", "matrix", self.suite, *self.axes, "--shard", f"{k}/3",
                            "--output", f"shard-{k}")
            rows = [(r["script"], r["release"]) for r in map(json.loads, result.stdout.splitlines())]
            self.assertEqual(rows, every[k - 1::3])
            self.assertIn(f"shard {k}/3 of 4 scripts: {len(rows)} combinations", result.stderr)
            self.assertIn(f"{len(rows)} at once)", result.stderr)
            seen += rows
        self.assertEqual(sorted(seen), sorted(every))

    def test_grep_picks_scripts_and_a_bad_pick_starts_nothing(self):
        result = matrix("--json", "matrix", self.suite, *self.axes, "--grep", "pass|crash")
        self.assertEqual({json.loads(line)["script"] for line in result.stdout.splitlines()},
                         {self.scripts["pass"], self.scripts["crash"]})
        for args, why in [(["--grep", "none"], "--grep 'none' picks none of the 4 scripts"),
                          (["--grep", "["], "--grep '[' is no pattern"),
                          (["--traces", "folder"], "--traces takes all, failed or none"),
                          ([os.path.join(self.suite, "*.txt")], "matches no script"),
                          (["-"], "reads no script from standard input")]:
            result = matrix("matrix", self.suite, *self.axes, *args, "--output", "fresh")
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(why, result.stderr)
            self.assertEqual(result.stdout, "")
        self.assertFalse(os.path.exists("fresh"), "nothing is written for a bad run")


class ResultsTest(SuiteCase):
    def test_the_results_folder_holds_the_report_rows_junit_and_the_failed_rows_traces(self):
        result = matrix("matrix", self.suite, *self.axes)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout.splitlines()[-2:],
                         ["results in halvio-results: report.html, results.json, junit.xml and "
                          "4 traces", "open them with: halvio show halvio-results"])
        folder = "halvio-results"
        self.assertEqual(sorted(os.listdir(folder)),
                         ["junit.xml", "report.html", "results.json", "run.json", "traces"])
        with open(os.path.join(folder, "results.json")) as f:
            kept = [json.loads(line) for line in f]
        self.assertEqual(len(kept), 8)
        traced = {(row["script"], row["release"]): row["trace"] for row in kept if "trace" in row}
        self.assertEqual(traced, {
            (self.scripts["fail"], "8.2"): "traces/b-fail.halvio/8.2-phone.halviotrace",
            (self.scripts["bad"], "9.3"): "traces/c-bad.halvio/9.3-phone.halviotrace",
            (self.scripts["crash"], "8.2"): "traces/d-crash.halvio/8.2-phone.halviotrace",
            (self.scripts["crash"], "9.3"): "traces/d-crash.halvio/9.3-phone.halviotrace"})
        for name in traced.values():
            with open(os.path.join(folder, name)) as f:
                lines = [json.loads(line) for line in f]
            self.assertIn("halvioTrace", lines[0])
            self.assertNotEqual(lines[-1]["end"]["exit"], 0)
        failed = next(r for r in kept if r["result"] == "failed expect")
        self.assertEqual((failed["traceLine"], failed["held"]), (5, {"SBBacklightLevel2": 0.5}))
        with open(os.path.join(folder, "report.html")) as f:
            html = f.read()
        self.assertIn('href="view?trace=traces/b-fail.halvio/8.2-phone.halviotrace#t=0.000&amp;'
                      'line=5"', html)
        self.assertEqual(ElementTree.parse(os.path.join(folder, "junit.xml")).getroot()
                         .get("tests"), "8")

        # All keeps every row's trace, none keeps none; an earlier run's traces go.
        result = matrix("matrix", self.scripts["pass"], *self.axes, "--traces", "all")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "traces"))), ["a-pass.halvio"])
        self.assertEqual(len(os.listdir(os.path.join(folder, "traces", "a-pass.halvio"))), 2)
        result = matrix("matrix", self.scripts["fail"], *self.axes, "--traces", "none",
                        "--output", "elsewhere")
        self.assertIn("and 0 traces", result.stdout)
        self.assertEqual(os.listdir(os.path.join("elsewhere", "traces")), [])


class LastFailedTest(SuiteCase):
    def test_only_what_did_not_pass_runs_again_until_it_passes(self):
        self.assertEqual(matrix("matrix", self.suite, *self.axes).returncode, 2)
        result = matrix("matrix", "--last-failed")
        rows = suite_rows(result.stdout)
        self.assertEqual(set(rows), {(self.scripts["fail"], "8.2", "phone"),
                                     (self.scripts["bad"], "9.3", "phone"),
                                     (self.scripts["crash"], "8.2", "phone"),
                                     (self.scripts["crash"], "9.3", "phone")})
        # A pick that leaves none of what failed runs nothing and keeps the record.
        result = matrix("matrix", "--last-failed", self.scripts["pass"])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("none of the rows that did not pass in the last run", result.stderr)
        self.assertEqual(len(suite_rows(matrix("matrix", "--last-failed").stdout)), 4)
        # Mended, what failed passes; then nothing is left to run.
        write_script(self.suite, STEP, "b-fail.halvio")
        write_script(self.suite, "boot\n", "c-bad.halvio")
        write_script(self.suite, "boot\n", "d-crash.halvio")
        result = matrix("matrix", self.suite, "--last-failed")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("4 combinations: 4 pass", result.stdout)
        result = matrix("matrix", "--last-failed")
        self.assertEqual(result.returncode, 0)
        self.assertIn("every row passed in the last run in halvio-results; nothing to run",
                      result.stderr)
        result = matrix("matrix", "--last-failed", "--output", "never")
        self.assertEqual(result.returncode, 2)
        self.assertIn("no results of a run in never", result.stderr)


class PinnedTest(MatrixCase):
    def test_a_script_that_pins_its_release_is_shown_pinned_never_as_another_release(self):
        script = write_script(self.folder, "device ios=8.2\nboot\nexpect release == \"8.2\"\n")
        result = matrix("matrix", "--releases", "9.3,13.0", script)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        rows = table_rows(result.stdout.split("\nnote:")[0])
        self.assertEqual(set(rows), {("8.2 (pinned)", "phone"), ("8.2 (pinned)", "pad")})
        self.assertIn("note: " + script + " sets ios=8.2 itself; its rows run on that alone",
                      result.stdout)
        self.assertIn("2 combinations: 2 pass (", result.stdout)
        self.assertIn("2 at once", result.stdout)
        rows = [json.loads(line) for line in
                matrix("--json", "matrix", "--releases", "9.3", script).stdout.splitlines()]
        self.assertEqual([(r["release"], r["idiom"], r["pinned"]) for r in rows],
                         [("8.2", "phone", {"ios": "8.2"}), ("8.2", "pad", {"ios": "8.2"})])
        with open(os.path.join("halvio-results", "report.html")) as f:
            self.assertIn("8.2 phone (pinned by the script: ios=8.2)", f.read())
        guarded = write_script(self.folder, "device@pad ios=8.2\nboot\n", "guarded.halvio")
        result = matrix("matrix", guarded)
        self.assertEqual(result.returncode, 2)
        self.assertIn("guarded.halvio:1: a guarded device line sets ios=", result.stderr)


class OutputsTest(MatrixCase):
    def test_an_output_that_is_an_input_or_cannot_be_written_is_refused_before_any_device(self):
        script = write_script(self.folder, "boot\nexpect brightness == 0.5\n")
        with open(script) as f:
            text = f.read()
        blocked = os.path.join(self.folder, "a-file")
        open(blocked, "w").close()
        cases = [
            (["--html", script], f"--html {script} is {script}, which the run reads"),
            (["--junit", script], f"--junit {script} is {script}, which the run reads"),
            (["--junit", os.path.join(blocked, "j.xml")], "cannot make the folder " + blocked),
            (["--html", self.folder], f"--html {self.folder} is a folder"),
            (["--output", blocked], f"the results folder {blocked} is a file, not a folder"),
            (["--output", os.path.join(blocked, "out")], "cannot make the results folder"),
            (["--junit", "same.xml", "--html", "same.xml"], "--junit and --html name one file"),
        ]
        for args, why in cases:
            with self.subTest(args=args):
                result = matrix("matrix", "--releases", "9.3", script, *args)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertIn(why, result.stderr)
                self.assertEqual(result.stdout, "", "no row ran")
        # A results folder whose report is the script, by a link.
        os.makedirs("linked")
        os.symlink(script, os.path.join("linked", "report.html"))
        result = matrix("matrix", "--releases", "9.3", script, "--output", "linked")
        self.assertEqual(result.returncode, 2)
        self.assertIn("would write its report.html over " + script, result.stderr)
        with open(script) as f:
            self.assertEqual(f.read(), text)

    def test_a_results_folder_another_run_is_writing_is_refused(self):
        import fcntl
        script = write_script(self.folder, "boot\n")
        os.makedirs("busy")
        held = os.open("busy", os.O_RDONLY)
        self.addCleanup(os.close, held)
        fcntl.flock(held, fcntl.LOCK_EX)
        result = matrix("matrix", "--releases", "9.3", script, "--output", "busy")
        self.assertEqual(result.returncode, 2)
        self.assertIn("another halvio is writing the results folder busy", result.stderr)
        fcntl.flock(held, fcntl.LOCK_UN)
        self.assertEqual(matrix("matrix", "--releases", "9.3", script, "--output", "busy")
                         .returncode, 0)

class MergeTest(SuiteCase):
    def test_the_shards_results_folders_merge_into_the_whole_matrix(self):
        whole = matrix("--json", "matrix", self.suite, *self.axes, "--output", "whole")
        every = [json.loads(line) for line in whole.stdout.splitlines()]
        for k in (1, 2, 3):
            shard = matrix("matrix", self.suite, *self.axes, "--shard", f"{k}/3", "--output",
                           f"shard-{k}")
            self.assertIn(f"open them with: halvio show shard-{k}", shard.stdout)
        result = matrix("--json", "merge-reports", "shard-1", "shard-2", "shard-3")
        self.assertEqual(result.returncode, 2, result.stderr)
        merged = [json.loads(line) for line in result.stdout.splitlines()]
        key = lambda row: (row["script"], row["release"], row["idiom"], row["result"])
        self.assertEqual([key(row) for row in merged], [key(row) for row in every])
        self.assertIn("3 folders merged: 4 scripts: 8 combinations: 4 pass, 1 failed expect, "
                      "1 bad script, 2 crashed", result.stderr)
        self.assertIn("open them with: halvio show halvio-results", result.stderr)
        with open(os.path.join("halvio-results", "results.json")) as f:
            kept = [json.loads(line) for line in f]
        traced = [row["trace"] for row in kept if "trace" in row]
        self.assertEqual(len(traced), 4)
        for name in traced:
            self.assertTrue(os.path.isfile(os.path.join("halvio-results", name)), name)
        with open(os.path.join("halvio-results", "report.html")) as f:
            self.assertEqual(f.read().count("<tr class="), 8)
        suites = ElementTree.parse(os.path.join("halvio-results", "junit.xml")).getroot()
        self.assertEqual(suites.get("tests"), "8")

        # A shard missing, a row twice, an output that is merged, no results at all.
        result = matrix("merge-reports", "shard-1", "shard-3", "--output", "part")
        self.assertEqual(result.returncode, 2)
        self.assertIn("shard 2/3 of the whole is not among the folders merged", result.stderr)
        self.assertTrue(os.path.isfile(os.path.join("part", "report.html")))
        os.makedirs("nothing")
        for args, why in [(["shard-1", "shard-1", "--output", "twice"], "is in both shard-1 and "
                            "shard-1"),
                          (["shard-1", "shard-2", "--output", "shard-2"], "the output shard-2 is "
                           "the folder shard-2, which is merged"),
                          (["nothing"], "no results of a run in nothing")]:
            result = matrix("merge-reports", *args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(why, result.stderr)
        self.assertFalse(os.path.exists("twice"))

if __name__ == "__main__":
    HALVIO, TWEAK, TWEAK_FILTER = sys.argv[1:4]
    del sys.argv[1:4]
    # Each test works in a folder of its own, where the matrix writes its results folder.
    work = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, work, True)
    os.chdir(work)
    unittest.main()
