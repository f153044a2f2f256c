"""halvio as a person or a tool runs it: at a terminal, under --json, with bad arguments, stopped
by a signal. Run as: python3 halvio_cli.py HALVIO TestCase.test_name"""

import atexit
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from terminal import Terminal

HALVIO = None
SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts")


def run(*args, stdin=""):
    return subprocess.run([HALVIO, *args], input=stdin, capture_output=True, text=True, timeout=60)


class InteractiveTest(unittest.TestCase):
    def test_a_failure_is_reported_and_the_session_goes_on_with_history(self):
        with tempfile.TemporaryDirectory() as tmp:
            terminal = Terminal(HALVIO, {**os.environ, "TMPDIR": tmp, "TERM": "dumb"})
            terminal.prompt()
            terminal.type("boot\n")
            terminal.prompt()
            terminal.type("frobnicate\n")
            terminal.wait_for("unknown command 'frobnicate'")
            terminal.prompt()
            terminal.type("expect brightness == 0.9\n")
            terminal.wait_for("the state has 0.5")
            terminal.prompt()
            terminal.type("expect brightness == 0.5\n")
            terminal.wait_for("ok")
            # The line before, called back from the history with the up arrow, runs again.
            terminal.prompt()
            terminal.type("\x1b[A\n")
            terminal.wait_for("expect brightness == 0.5")
            terminal.wait_for("ok")
            terminal.prompt()
            terminal.type("\x04")
            self.assertEqual(terminal.finish(), 0)
            self.assertEqual(os.listdir(tmp), [])


    def test_a_lock_or_turn_that_fails_while_springboard_is_down_changes_nothing(self):
        # The explorer found it: a turn that failed still turned the device, so a session that
        # left the failed line out came back from its replay in another orientation.
        with tempfile.TemporaryDirectory() as tmp:
            terminal = Terminal(HALVIO, {**os.environ, "TMPDIR": tmp, "TERM": "dumb"})
            for line, answer in [("boot", None), ("crash springboard", "died"),
                                 ("orient 3", "SpringBoard is not running"),
                                 ("lock", "SpringBoard is not running"), ("respring", None),
                                 ("expect interfaceOrientation == 1", "ok"),
                                 ("expect locked == false", "ok")]:
                terminal.prompt()
                terminal.type(line + "\n")
                if answer:
                    terminal.wait_for(answer)
            terminal.prompt()
            terminal.type("\x04")
            self.assertEqual(terminal.finish(), 0)


class JSONTest(unittest.TestCase):
    def test_every_line_on_stdout_is_one_json_object(self):
        script = os.path.join(tempfile.mkdtemp(), "s.halvio")
        with open(script, "w") as f:
            f.write("boot\nsay hello\nactivator send com.tovalde.brightnesslistener.up\n"
                    "state /brightness\nexpect brightness == 0.5\nstate\nexpect brightness == 1\n"
                    "say not reached\n")
        result = run("--json", "run", script)
        self.assertEqual(result.returncode, 1)
        lines = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual(lines[0], {"line": 1, "command": "boot", "answer": None})
        self.assertEqual(lines[1], {"line": 2, "say": "hello"})
        self.assertEqual(lines[2]["answer"], "unhandled")
        self.assertEqual(lines[3], {"line": 4, "command": "state /brightness", "state": 0.5})
        self.assertEqual(lines[4]["answer"], "ok")
        self.assertEqual(lines[5]["state"]["brightness"], 0.5)
        self.assertEqual(lines[6]["exit"], 1)
        self.assertIn("the state has 0.5", lines[6]["error"])
        self.assertEqual(len(lines), 7)


    def test_a_failed_expectation_on_an_object_tells_what_differs_key_by_key(self):
        """The terminal, the failure's JSON line and the trace show the keys that differ, each
        with its path, what was expected and what the state has, not the whole object."""
        folder = tempfile.mkdtemp()
        script = os.path.join(folder, "s.halvio")
        with open(script, "w") as f:
            f.write("boot\nactivator send com.tovalde.halviopro\n"
                    'expect overlay has {"visible": true, "alpha": 0.1}\n'
                    'expect overlay has {"visible": false, "alpha": 0.1, "colour": "red"}\n')
        difference = [{"path": "/overlay/colour", "expected": "red"},
                      {"path": "/overlay/visible", "expected": False, "actual": True}]
        command = 'expect overlay has {"visible": false, "alpha": 0.1, "colour": "red"}'
        result = run("run", script)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"s.halvio:4: {command}: 2 differences\n"
                      '  /overlay/colour   expected "red"  actual none\n'
                      "  /overlay/visible  expected false  actual true\n", result.stderr)
        self.assertNotIn("windowsShown", result.stderr)
        trace = os.path.join(folder, "s.halviotrace")
        result = run("--json", "run", "--trace", trace, script)
        self.assertEqual(result.returncode, 1, result.stderr)
        failure = json.loads(result.stdout.splitlines()[-1])
        self.assertEqual((failure["error"], failure["diff"]), (f"{command}: 2 differences",
                                                               difference))
        self.assertEqual(failure["held"]["windowsShown"], 1)
        with open(trace) as f:
            entries = [json.loads(line) for line in f]
        self.assertEqual((entries[-2]["n"], entries[-2]["diff"]), (4, difference))
        self.assertNotIn("diff", entries[-3])

    def test_a_line_that_is_not_utf8_is_a_bad_line_with_its_failure_object(self):
        cases = [("a word", b"say \xff bad\n"), ("a quoted word", b'say "a\xffb"\n'),
                 ("a path", b"state /\xff\n"), ("a device setting", b"device apps=\xff\n")]
        for name, line in cases:
            with self.subTest(name):
                result = subprocess.run([HALVIO, "--json"], input=b"boot\n" + line,
                                        capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 2, result.stderr)
                lines = [json.loads(text) for text in result.stdout.decode().splitlines()]
                self.assertEqual((lines[-1]["line"], lines[-1]["exit"]), (2, 2))
                self.assertIn("not UTF-8", lines[-1]["error"])


class LockTest(unittest.TestCase):
    def test_a_writer_that_keeps_the_preferences_folder_busy_holds_no_request_past_its_limit(self):
        """Another program holds the preferences folder's lock and makes or removes a file there
        every 20 ms, without end: the switch's writes give up on the lock well within the
        request limit, and SpringBoard is not taken for hung."""
        import fcntl
        import threading
        with tempfile.TemporaryDirectory() as root:
            folder = os.path.join(root, "var/mobile/Library/Preferences")
            os.makedirs(folder)
            descriptor = os.open(folder, os.O_RDONLY)
            fcntl.flock(descriptor, fcntl.LOCK_EX)
            stop = threading.Event()

            def keep_busy():
                busy = os.path.join(folder, "busy")
                while not stop.wait(0.02):
                    if os.path.exists(busy):
                        os.remove(busy)
                    else:
                        open(busy, "w").close()

            writer = threading.Thread(target=keep_busy)
            writer.start()
            try:
                result = run("--root", root, "--request-timeout", "5",
                             stdin="boot\nswitch set off\nswitch set on\n")
            finally:
                stop.set()
                writer.join()
                os.close(descriptor)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(root, "var/log/syslog")) as log:
                self.assertIn("gave up waiting for the lock on /var/mobile/Library/Preferences",
                              log.read())


class ArgumentsTest(unittest.TestCase):
    def test_version(self):
        result = run("--version")
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout, r"^halvio \d+\.\d+\.\d+\n$")

    def test_usage_errors_exit_2_with_the_usage_line(self):
        for args in (["--bogus"], ["run", "--bogus", "a"], ["help", "a", "b"], ["--root"],
                     ["--root", "r", "run", "a", "b"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage: halvio", result.stderr)

    def test_a_global_option_a_subcommand_cannot_take_is_refused_with_its_usage(self):
        # --root where the subcommand makes a fresh root for each piece of its work, --debug-host
        # where it has no device of this halvio's own whose process could be held.
        cases = [(["--root", "r", name, *rest],
                  f"halvio: {name} runs each {each} on a fresh root; --root does not apply\n")
                 for name, each, rest in (("matrix", "combination", ["s.halvio"]),
                                          ("explore", "session", []))]
        cases += [(["--debug-host", "SpringBoard", name, *rest], f"; {name} has no such device")
                  for name, rest in (("matrix", ["s.halvio"]), ("merge-reports", ["a"]),
                                     ("show", ["t"]), ("watch", []), ("explore", []),
                                     ("completion", ["bash"]), ("man", []), ("help", []))]
        for args, said in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(said, result.stderr)
                self.assertIn(f"\nusage: halvio {args[2]} ", result.stderr)
                self.assertEqual(result.stdout, "")

    def test_a_number_option_refuses_what_is_no_finite_number_or_more_than_the_clock_holds(self):
        cases = [(["--request-timeout", value, "run", "-"], "--request-timeout")
                 for value in ("nan", "inf", "1e300", "1e10", "0", "-1", "+5", "0x10")]
        cases += [(["matrix", "--row-timeout", value, "s.halvio"], "--row-timeout")
                  for value in ("nan", "-inf", "1e300")]
        cases += [(["explore", option, value], option)
                  for option in ("--seconds", "--shrink-seconds") for value in ("nan", "1e10")]
        # A seed or a count past 64 bits, or below 0, is refused, not wrapped to another.
        cases += [(["explore", option, value], option) for option in ("--seed", "--sessions")
                  for value in ("-1", "99999999999999999999", "18446744073709551616", "1.5", "")]
        for args, option in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertIn(f"halvio: {option}: ", result.stderr)
                self.assertEqual(result.stdout, "")
        # The ends themselves are taken.
        self.assertEqual(run("--request-timeout", "1e9", "run", "-", stdin="boot\n").returncode,
                         0)

    def test_a_folder_without_scripts_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run("run", folder)
        self.assertEqual(result.returncode, 2)
        self.assertIn("the folder " + folder + " holds no script (*.halvio)", result.stderr)

    def test_help_fits_a_screen_and_the_rest_is_a_help_away(self):
        result = run("help")
        self.assertEqual(result.returncode, 0)
        lines = result.stdout.splitlines()
        self.assertLessEqual(len(lines), 40, result.stdout)
        for line in lines:
            self.assertLessEqual(len(line), 100, line)
        for needed in ("--json", "--version", "--root", "Subcommands:", "Commands of a script"):
            self.assertIn(needed, result.stdout)
        self.assertTrue(lines[-1].startswith("halvio help NAME"), lines[-1])
        # The same from --help, and what a command's line takes from help NAME.
        self.assertEqual(run("--help").stdout, result.stdout)
        self.assertIn("state [PATH]", run("help", "state").stdout)
        self.assertIn("~=", run("help", "expect").stdout)
        self.assertIn("--quiet", run("help", "run").stdout)

    def test_help_of_one_command(self):
        result = run("help", "touch")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith("  touch down X Y\n"), result.stdout)
        self.assertNotIn("wait", result.stdout)
        self.assertEqual(run("help", "frobnicate").returncode, 2)


def script(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


class OutputTest(unittest.TestCase):
    def test_a_command_whose_standard_output_cannot_be_written_says_why_and_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            script = os.path.join(folder, "s.halvio")
            with open(script, "w") as f:
                f.write("boot\nexpect brightness == 0.5\n")
            commands = [["completion", shell] for shell in ("bash", "zsh", "fish")] + [
                ["man"], ["help"], ["help", "run"], ["--version"], ["run", script],
                ["--json", "run", script], ["run", "--quiet", "-"],
                ["matrix", "--releases", "9.3", "--idioms", "phone", script],
                ["matrix", "--releases", "9.3", "--idioms", "phone", "--json", script],
                ["explore", "--sessions", "1", "-j", "1", "--seconds", "30"]]
            given = "boot\nsay hi\n"  # what `run -` reads
            for args in commands:
                with self.subTest(args=args):
                    with open(os.devnull, "w") as sink:
                        fine = subprocess.run([HALVIO, *args], input=given, stdout=sink,
                                              stderr=subprocess.PIPE, text=True, timeout=120)
                    self.assertEqual(fine.returncode, 0, fine.stderr)
                    with open("/dev/full", "w") as full:
                        lost = subprocess.run([HALVIO, *args], input=given, stdout=full,
                                              stderr=subprocess.PIPE, text=True, timeout=120)
                    self.assertNotEqual(lost.returncode, 0, lost.stderr)
                    self.assertIn("halvio: cannot write standard output: No space left on device",
                                  lost.stderr)


class ScriptsTest(unittest.TestCase):
    def test_a_passing_expectation_answers_ok(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run("run", script(folder, "a.halvio", "boot\nexpect brightness == 0.5\n"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "$ boot\n$ expect brightness == 0.5\nok\n")

    def test_each_script_runs_on_a_device_of_its_own_and_the_held_expectations_are_counted(self):
        with tempfile.TemporaryDirectory() as folder:
            first = script(folder, "a.halvio", "defaults write com.example.a key -bool true\n"
                           "expect settingsFile == null\nexpect darwinPosts == []\n")
            second = script(folder, "b.halvio", "plist print /var/mobile/Library/Preferences/"
                            "com.example.a.plist\n")
            third = script(folder, "c.halvio", "boot\nexpect booted == true\n")
            result = run("run", "--quiet", first, third)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertRegex(result.stdout, r"^ok\nok\nok\n\n2 scripts: 2 passed "
                             r"\(\d+\.\d s\); 3 expectations held\n$")
            # The second script's device has none of the first one's files.
            result = run("run", first, second, third)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("b.halvio:1: /var/mobile/Library/Preferences/com.example.a.plist does "
                          "not exist", result.stderr)
            self.assertIn("booted", result.stdout)

    def test_every_script_runs_and_one_summary_counts_how_each_ended(self):
        with tempfile.TemporaryDirectory() as folder:
            suite = os.path.join(folder, "suite")
            os.mkdir(suite)
            passing = script(suite, "a.halvio", "boot\nexpect brightness == 0.5\n")
            failing = script(suite, "b.halvio", "boot\nexpect brightness == 0.9\n")
            bad = script(suite, "c.halvio", "boot\nbot\n")
            crashing = script(suite, "d.halvio", "boot\ncrash springboard\n"
                              "activator send com.tovalde.halviopro\n")
            missing = os.path.join(folder, "missing.halvio")
            result = run("run", "--quiet", suite, missing)
            self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
            summary = result.stdout[result.stdout.index("\nfailed "):].splitlines()[1:]
            self.assertEqual(summary[:4], [
                f"failed   {failing}:2: expect brightness == 0.9: the state has 0.5",
                f"bad      {bad}:2: unknown command 'bot'; did you mean 'boot'? help lists the "
                "commands",
                f"crashed  {crashing}:3: SpringBoard is not running (killed by signal 6); "
                "respring brings it back",
                f"bad      {missing}: cannot read the script"])
            self.assertRegex(summary[4], r"^5 scripts: 1 passed, 1 failed, 1 crashed, 2 bad "
                             r"\(\d+\.\d s\); 1 expectation held$")
            # Only failures: exit 1. Under --json the summary goes to standard error.
            result = run("--json", "run", passing, failing)
            self.assertEqual(result.returncode, 1)
            self.assertEqual({json.loads(line)["script"] for line in result.stdout.splitlines()},
                             {passing, failing})
            self.assertIn("2 scripts: 1 passed, 1 failed", result.stderr)

    def test_exitfirst_stops_at_the_first_script_that_does_not_pass(self):
        with tempfile.TemporaryDirectory() as folder:
            names = [script(folder, f"{n}.halvio", text) for n, text in
                     [("a", "boot\n"), ("b", "boot\nexpect brightness == 1\n"), ("c", "boot\n")]]
            for flag in ("-x", "--exitfirst"):
                result = run("run", flag, *names)
                self.assertEqual(result.returncode, 1)
                self.assertNotIn("c.halvio", result.stdout.split("\n\n")[-1].split("failed")[0])
                self.assertIn("3 scripts: 1 passed, 1 failed, 1 not run", result.stdout)
                self.assertIn("stopped at the first script that did not pass (-x)",
                              result.stdout)
                self.assertNotIn("== " + names[2], result.stdout)

    def test_grep_picks_scripts_by_path_and_patterns_the_shell_left_are_expanded(self):
        with tempfile.TemporaryDirectory() as folder:
            for name in ("step-up.halvio", "step-down.halvio", "pane.halvio"):
                script(folder, name, "boot\n")
            result = run("run", "--quiet", "--grep", "step-(up|down)", folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("2 scripts: 2 passed", result.stdout)
            result = run("run", "--quiet", os.path.join(folder, "p*.halvio"),
                         os.path.join(folder, "*-up.halvio"))
            self.assertIn("2 scripts: 2 passed", result.stdout)
            for args, why in [(["--grep", "nothing", folder], "--grep 'nothing' picks none of "
                               "the 3 scripts"),
                              (["--grep", "(", folder], "--grep '(' is no pattern"),
                              ([os.path.join(folder, "*.txt")], "matches no script")]:
                result = run("run", *args)
                self.assertEqual(result.returncode, 2, args)
                self.assertIn(why, result.stderr)
                self.assertEqual(result.stdout, "")


def gone(pid):
    """Whether the process has ended (a zombie no one has reaped yet has)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


class SignalTest(unittest.TestCase):
    def stop_with(self, sig):
        with tempfile.TemporaryDirectory() as tmp:
            halvio = subprocess.Popen([HALVIO], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      text=True, env={**os.environ, "TMPDIR": tmp})
            halvio.stdin.write("boot\nsay booted\n")
            halvio.stdin.flush()
            while "booted" not in halvio.stdout.readline():
                pass
            self.assertEqual(len(os.listdir(tmp)), 1)
            halvio.send_signal(sig)
            self.assertEqual(halvio.wait(timeout=30), 128 + sig)
            self.assertEqual(os.listdir(tmp), [])
            halvio.stdin.close()
            halvio.stdout.close()

    def test_sigterm_removes_the_temporary_root(self):
        self.stop_with(signal.SIGTERM)

    def test_sigint_removes_the_temporary_root(self):
        self.stop_with(signal.SIGINT)

    def test_a_signal_while_a_package_is_unpacked_leaves_no_folder_and_no_process(self):
        """dpkg-deb, held after it has unpacked the package, stands for a stop at the worst
        moment: the unpacked package, the devices' roots and the processes halvio started must
        all go, in a run of several scripts, a matrix and the explorer alike."""
        real = shutil.which("dpkg-deb")
        # Each case: the arguments, the unpacking from which on dpkg-deb is held, and how many
        # are held at the stop (the second script's; the matrix's one for all its rows; each
        # worker's first).
        cases = [(["run", "a", "b"], 2, 2, signal.SIGTERM),
                 (["run", "a", "b"], 2, 2, signal.SIGINT),
                 (["matrix", "--releases", "8.2,9.3", "--idioms", "phone", "-j", "2", "a"], 1, 1,
                  signal.SIGTERM),
                 (["explore", "--seconds", "60", "-j", "2"], 1, 2, signal.SIGTERM),
                 (["explore", "--seconds", "60", "-j", "2"], 1, 2, signal.SIGINT)]
        for args, first, holds, sig in cases:
            with self.subTest(args=args, signal=sig), tempfile.TemporaryDirectory() as folder:
                tmp, tools = os.path.join(folder, "tmp"), os.path.join(folder, "tools")
                os.mkdir(tmp)
                os.mkdir(tools)
                marks = os.path.join(folder, "held")
                with open(os.path.join(tools, "dpkg-deb"), "w") as shim:
                    shim.write(f'#!/bin/sh\n"{real}" "$@" || exit $?\necho $$ >> "{marks}"\n'
                               f'if [ "$(wc -l < "{marks}")" -ge {first} ]; then exec sleep 600; fi\n')
                os.chmod(os.path.join(tools, "dpkg-deb"), 0o755)
                for name in ("a", "b"):
                    with open(os.path.join(folder, name), "w") as f:
                        f.write("boot\n")
                halvio = subprocess.Popen([HALVIO, *args], cwd=folder, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL, env={
                                              **os.environ, "TMPDIR": tmp,
                                              "PATH": tools + os.pathsep + os.environ["PATH"]})
                held = []
                deadline = time.monotonic() + 60
                while len(held) < holds:
                    self.assertLess(time.monotonic(), deadline, "dpkg-deb was never held")
                    self.assertIsNone(halvio.poll())
                    time.sleep(0.05)
                    if os.path.exists(marks):
                        with open(marks) as f:
                            held = [int(pid) for pid in f.read().split()]
                halvio.send_signal(sig)
                self.assertEqual(halvio.wait(timeout=60), 128 + sig)
                self.assertEqual(os.listdir(tmp), [])
                for pid in held:
                    self.assertTrue(gone(pid), f"dpkg-deb {pid} outlived halvio")


if __name__ == "__main__":
    HALVIO = sys.argv.pop(1)
    # Each test works in a folder of its own, where the matrix writes its results folder.
    work = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, work, True)
    os.chdir(work)
    unittest.main()
