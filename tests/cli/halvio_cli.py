"""halvio as a person or a tool runs it: at a terminal, under --json, with bad arguments, stopped
by a signal. Run as: python3 halvio_cli.py HALVIO TestCase.test_name"""

import json
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HALVIO = None
SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts")


def run(*args, stdin=""):
    return subprocess.run([HALVIO, *args], input=stdin, capture_output=True, text=True, timeout=60)


class Terminal:
    """halvio on a pseudo-terminal, read until what a test waits for appears."""

    def __init__(self, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(HALVIO, [HALVIO], env)
        self.seen = b""

    def type(self, text):
        os.write(self.fd, text.encode())

    def wait_for(self, text, timeout=30):
        deadline = time.monotonic() + timeout
        while text.encode() not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError(f"never saw {text!r} in {self.seen.decode(errors='replace')!r}")
            try:
                self.seen += os.read(self.fd, 4096)
            except OSError:
                raise AssertionError(f"halvio ended before {text!r}: {self.seen!r}")

    def finish(self):
        _, status = os.waitpid(self.pid, 0)
        try:
            while True:
                chunk = os.read(self.fd, 4096)
                if not chunk:
                    break
                self.seen += chunk
        except OSError:
            pass
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


class InteractiveTest(unittest.TestCase):
    def test_a_failure_is_reported_and_the_session_goes_on_with_history(self):
        with tempfile.TemporaryDirectory() as tmp:
            terminal = Terminal({**os.environ, "TMPDIR": tmp, "TERM": "dumb"})
            terminal.wait_for("halvio> ")
            terminal.type("boot\n")
            terminal.wait_for("halvio> ")
            terminal.type("frobnicate\n")
            terminal.wait_for("unknown command 'frobnicate'")
            terminal.type("expect brightness == 0.9\n")
            terminal.wait_for("the state has 0.5")
            terminal.type("expect brightness == 0.5\n")
            terminal.wait_for("ok")
            # The line before, called back from the history with the up arrow, runs again.
            terminal.seen = b""
            terminal.type("\x1b[A\n")
            terminal.wait_for("ok")
            terminal.type("\x04")
            self.assertEqual(terminal.finish(), 0)
            self.assertEqual(os.listdir(tmp), [])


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


class ArgumentsTest(unittest.TestCase):
    def test_version(self):
        result = run("--version")
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout, r"^halvio \d+\.\d+\.\d+\n$")

    def test_usage_errors_exit_2_with_the_usage_line(self):
        for args in (["--bogus"], ["run", "a", "b"], ["help", "a", "b"], ["--root"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage: halvio", result.stderr)

    def test_a_directory_is_no_script(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run("run", folder)
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot read the script " + folder, result.stderr)

    def test_help_is_complete_and_within_100_columns(self):
        result = run("help")
        self.assertEqual(result.returncode, 0)
        for needed in ("--quiet", "--json", "--version", "--root", "state [PATH]", "~=", "trace"):
            self.assertIn(needed, result.stdout)
        for line in result.stdout.splitlines():
            self.assertLessEqual(len(line), 100, line)

    def test_help_of_one_command(self):
        result = run("help", "touch")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith("  touch down X Y\n"), result.stdout)
        self.assertNotIn("wait", result.stdout)
        self.assertEqual(run("help", "frobnicate").returncode, 2)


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


if __name__ == "__main__":
    HALVIO = sys.argv.pop(1)
    unittest.main()
