"""halvio run --trace and halvio show: a trace rebuilds, from its keyframes and changes, the very
state that `state` printed after each line of the same run; a failure is named with what was
expected and what was there; long runs and a failing matrix stay small; and halvio show serves
the trace only to the page on the loopback address.
Run as: python3 halvio_trace.py HALVIO REPO Case.test"""

import atexit
import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

HALVIO = REPO = None
LIMIT = 60  # seconds a server may take to start, however loaded the machine
MEGABYTE = 1024 * 1024

# A run that goes through what a state holds: the levels (which a respring empties), events,
# the overlay and its timer, a sheet, an opened address, a crash and the processes.
MOMENTS = """\
device ios=8.4 schemes=twitter
defaults write com.tovalde.halviopro lumaStep -bool true
boot
activator send com.tovalde.halviopro
touch down 100 400
touch move 130 400
touch move 90 400
touch up
wait 6
activator send com.tovalde.brightnesslistener.up
respring
activator send com.tovalde.brightnesslistener.down
settings open prefs:root=Halvio%20Pro
settings tap "Follow @tovalde"
sheet choose "Open in Twitter"
settings set Increment 0.2
crash springboard
respring
lock
orient 3
"""


def step_keys(pointer):
    return [key.replace("~1", "/").replace("~0", "~") for key in pointer.split("/")[1:]]


def apply_step(state, step):
    """One change of a trace, carried out as its format says, on its own."""
    op, pointer = step[0], step[1]
    keys = step_keys(pointer)
    if not keys:
        return step[2]
    parent = state
    for key in keys[:-1]:
        parent = parent[int(key)] if isinstance(parent, list) else parent[key]
    last = int(keys[-1]) if isinstance(parent, list) else keys[-1]
    if op == "=":
        if isinstance(parent, list) and last == len(parent):
            parent.append(step[2])
        else:
            parent[last] = step[2]
    elif op == "-":
        del parent[last]
    elif op == "+":
        parent[last].extend(step[2])
    else:
        raise AssertionError(f"a change that is none: {step}")
    return state


def read_trace(path, keep_states=True):
    """The header, each entry with the state after it (None unless the states are kept), and
    the ending; with the last state when the states are not kept."""
    with open(path) as f:
        lines = [json.loads(line) for line in f if line.strip()]
    header, entries, ending, state = lines[0], [], None, None
    for entry in lines[1:]:
        if "end" in entry:
            ending = entry["end"]
            break
        if "state" in entry:
            state = json.loads(json.dumps(entry["state"]))
        else:
            for step in entry["patch"]:
                state = apply_step(state, step)
        entries.append((entry, json.loads(json.dumps(state)) if keep_states else None))
    if not keep_states and entries:
        entries[-1] = (entries[-1][0], state)
    return header, entries, ending


def write(folder, text, name="s.halvio"):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


class TraceCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def run_traced(self, text, *options):
        script = write(self.folder, text)
        trace = os.path.join(self.folder, "s.halviotrace")
        result = subprocess.run([HALVIO, "--json", "run", "--trace", trace, *options, script],
                                capture_output=True, text=True, timeout=600)
        return result, trace


class ReassemblyTest(TraceCase):
    def test_every_state_rebuilt_from_the_trace_is_the_one_state_printed(self):
        # A state line after each line: what it prints is the state after the line before.
        lines = [line for line in MOMENTS.splitlines() if line]
        result, trace = self.run_traced("".join(f"{line}\nstate\n" for line in lines))
        self.assertEqual(result.returncode, 0, result.stderr)
        printed = {answer["line"]: answer["state"] for answer in map(json.loads,
                                                                     result.stdout.splitlines())
                   if answer.get("command") == "state"}
        header, entries, ending = read_trace(trace)
        self.assertEqual(header["halvioTrace"], 1)
        self.assertEqual(ending, {"exit": 0, "entries": 2 * len(lines)})
        self.assertEqual([entry["n"] for entry, _ in entries], list(range(1, 2 * len(lines) + 1)))
        keyframes = sum("state" in entry for entry, _ in entries)
        self.assertLess(keyframes, len(entries) // 2, "most entries are changes")
        for entry, state in entries:
            if entry["n"] + 1 in printed:
                self.assertEqual(state, printed[entry["n"] + 1], f"after {entry['line']}")
        self.assertGreater(len(printed), 15)

    def test_each_line_has_its_time_its_answer_and_the_console_it_brought(self):
        result, trace = self.run_traced(MOMENTS + "say done\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        _, entries, _ = read_trace(trace)
        by_line = {entry["line"]: (entry, state) for entry, state in entries}
        wait, state = by_line["wait 6"]
        self.assertEqual((wait["t0"], wait["t"], state["time"]), (0, 6, 6))
        self.assertEqual(by_line["activator send com.tovalde.halviopro"][0]["answer"], "handled")
        self.assertEqual(by_line["say done"][0]["answer"], "done")
        self.assertNotIn("answer", by_line["touch up"][0])
        crashed = by_line["crash springboard"]
        self.assertIn("SpringBoard died", crashed[0]["answer"])
        self.assertIn("died", crashed[1]["processes"]["SpringBoard"])
        self.assertEqual(entries[0][0]["profile"]["release"], "8.4")
        log = [line for entry, _ in entries for line in entry.get("log", [])]
        self.assertTrue(log == [] or all(isinstance(line, str) for line in log))


class FailureTest(TraceCase):
    def test_the_failing_line_is_named_with_what_was_expected_and_what_was_there(self):
        result, trace = self.run_traced(
            "boot\nactivator send com.tovalde.halviopro\nexpect overlay.alpha == 0.5\nboot\n")
        self.assertEqual(result.returncode, 1)
        _, entries, ending = read_trace(trace)
        self.assertEqual(ending, {"exit": 1, "entries": 3, "failed": 2})
        failed, state = entries[2]
        self.assertEqual(failed["n"], 3)
        self.assertEqual(failed["expected"], {"path": "overlay.alpha", "op": "==", "value": "0.5"})
        self.assertEqual(failed["held"], 0.1)
        self.assertEqual(failed["kind"], "failed")
        self.assertEqual(state["overlay"]["alpha"], 0.1)

    def test_a_bad_line_and_an_unwritable_trace(self):
        result, trace = self.run_traced("boot\nfrobnicate\n")
        self.assertEqual(result.returncode, 2)
        _, entries, ending = read_trace(trace)
        self.assertEqual((ending["failed"], entries[1][0]["kind"]), (1, "script"))
        script = write(self.folder, "boot\n")
        other = write(self.folder, "boot\n", "other.halvio")
        for options, why in [(["--trace", self.folder], "cannot write the trace"),
                             (["--trace", "t", other], "--trace takes one script")]:
            result = subprocess.run([HALVIO, "run", *options, script], capture_output=True,
                                    text=True, timeout=120)
            self.assertEqual(result.returncode, 2)
            self.assertIn(why, result.stderr)


class SizeTest(TraceCase):
    def test_a_run_of_forty_thousand_moves_stays_under_ten_megabytes(self):
        moves = "".join(f"touch move {100 + (i * 7) % 120} 400\n" for i in range(40000))
        result, trace = self.run_traced(
            "boot\nactivator send com.tovalde.halviopro\ntouch down 100 400\n" + moves +
            "touch up\nstate levels.length\n")
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        self.assertLess(os.path.getsize(trace), 10 * MEGABYTE)
        _, entries, ending = read_trace(trace, keep_states=False)
        self.assertEqual(ending["entries"], 40005)
        held = json.loads(result.stdout.splitlines()[-1])["state"]
        self.assertGreaterEqual(held, 40000)
        self.assertEqual(len(entries[-1][1]["levels"]), held)

    def test_the_traces_of_a_failing_demo_matrix_stay_under_ten_megabytes(self):
        with open(os.path.join(REPO, "demo", "matrix.halvio")) as f:
            script = write(self.folder, f.read() + "expect brightness == 2\n", "matrix.halvio")
        output = os.path.join(self.folder, "out")
        result = subprocess.run([HALVIO, "matrix", script, "--releases", "all", "--idioms",
                                 "phone,pad", "-j", "4", "--output", output],
                                capture_output=True, text=True, timeout=600)
        self.assertEqual(result.returncode, 1, result.stdout[-2000:])
        traces = os.path.join(output, "traces", "matrix.halvio")
        names = os.listdir(traces)
        self.assertEqual(len(names), 48)
        self.assertLess(sum(os.path.getsize(os.path.join(traces, n)) for n in names),
                        10 * MEGABYTE)


class MatrixTest(TraceCase):
    def test_only_rows_that_did_not_pass_keep_a_trace_and_the_page_links_them(self):
        script = write(self.folder, "boot\nexpect@8.0-8.4 release == none\n", "m.halvio")
        output = os.path.join(self.folder, "out")
        traces = os.path.join(output, "traces", "m.halvio")
        result = subprocess.run([HALVIO, "matrix", script, "--releases", "7.1,8.2,9.3",
                                 "--idioms", "phone", "--output", output],
                                capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(os.listdir(traces), ["8.2-phone.halviotrace"])
        _, entries, ending = read_trace(os.path.join(traces, "8.2-phone.halviotrace"))
        self.assertEqual((ending["failed"], entries[-1][0]["held"]), (1, "8.2"))
        with open(os.path.join(output, "report.html")) as f:
            html = f.read()
        self.assertIn('href="view?trace=traces/m.halvio/8.2-phone.halviotrace#t=0.000&amp;line=2"',
                      html)
        self.assertEqual(html.count('<tr class="pass">'), 2)
        self.assertEqual(html.count("<a class=\"trace\""), 1)
        self.assertIn("default-src 'none'", html)


class ShowTest(TraceCase):
    def start(self, *args):
        process = subprocess.Popen([HALVIO, "show", "--port", "0", *args],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(process.stdout.close)
        self.addCleanup(process.wait, LIMIT)
        self.addCleanup(process.terminate)
        ready, _, _ = select.select([process.stdout], [], [], LIMIT)
        line = process.stdout.readline() if ready else ""
        self.assertIn("http://127.0.0.1:", line)
        self.process = process
        return int(line.split("http://127.0.0.1:")[1].split("/")[0])

    def memory(self, field):
        """The server's VmRSS (now) or VmHWM (its peak) in bytes."""
        with open(f"/proc/{self.process.pid}/status") as f:
            return next(int(l.split()[1]) * 1024 for l in f if l.startswith(field + ":"))

    def request(self, port, text):
        with socket.create_connection(("127.0.0.1", port), timeout=LIMIT) as connection:
            connection.sendall(text.encode())
            answer = b""
            while chunk := connection.recv(65536):
                answer += chunk
        head, _, body = answer.partition(b"\r\n\r\n")
        return int(head.split()[1]), body

    def test_the_trace_and_the_page_in_replay_mode_to_this_machine_only(self):
        _, trace = self.run_traced("boot\nwait 1\n")
        port = self.start(trace)
        host = f"Host: 127.0.0.1:{port}\r\nConnection: close\r\n"
        status, body = self.request(port, f"GET /trace HTTP/1.1\r\n{host}\r\n")
        with open(trace, "rb") as f:
            self.assertEqual((status, body), (200, f.read()))
        status, body = self.request(port, f"GET / HTTP/1.1\r\n{host}\r\n")
        self.assertEqual(status, 200)
        self.assertIn(b'<body data-mode="replay">', body)
        for text, refused in [
                ("GET /trace HTTP/1.1\r\nHost: evil.example:1\r\nConnection: close\r\n\r\n", 421),
                (f"POST /command HTTP/1.1\r\n{host}Content-Type: application/json\r\n"
                 "Content-Length: 2\r\n\r\n{}", 405)]:
            self.assertEqual(self.request(port, text)[0], refused, text)

    def test_a_results_folder_serves_its_report_the_viewer_and_its_own_traces_only(self):
        script = write(self.folder, "boot\nexpect@8.0-8.4 release == none\n", "m.halvio")
        output = os.path.join(self.folder, "out")
        result = subprocess.run([HALVIO, "matrix", script, "--releases", "8.2,9.3", "--idioms",
                                 "phone", "--output", output], capture_output=True, text=True,
                                timeout=300)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("open them with: halvio show " + output, result.stdout)
        outside = write(self.folder, '{"halvioTrace": 1}\n', "outside.halviotrace")
        os.symlink(outside, os.path.join(output, "traces", "link.halviotrace"))
        port = self.start(output)
        host = f"Host: 127.0.0.1:{port}\r\nConnection: close\r\n"
        get = lambda path: self.request(port, f"GET {path} HTTP/1.1\r\n{host}\r\n")
        with open(os.path.join(output, "report.html"), "rb") as f:
            self.assertEqual(get("/"), (200, f.read()))
        name = "traces/m.halvio/8.2-phone.halviotrace"
        status, body = get("/view?trace=" + name)
        self.assertEqual(status, 200)
        self.assertIn(b'<body data-mode="replay">', body)
        with open(os.path.join(output, name), "rb") as f:
            self.assertEqual(get("/trace?name=" + name), (200, f.read()))
        for refused in ["../outside.halviotrace", outside, "traces/link.halviotrace", "run.json",
                        "", "traces/m.halvio/../../../outside.halviotrace", "traces"]:
            self.assertEqual(get("/trace?name=" + refused)[0], 404, refused)
        empty = os.path.join(self.folder, "empty")
        os.mkdir(empty)
        result = subprocess.run([HALVIO, "show", "--port", "0", empty], capture_output=True,
                                text=True, timeout=LIMIT)
        self.assertEqual(result.returncode, 2)
        self.assertIn("holds no report", result.stderr)

    def test_readers_at_once_are_sent_the_trace_from_its_file_not_a_copy_each(self):
        """Eight readers that take the first bytes of a 64 MB trace and then wait: the server
        grows by a piece of it for each, not the whole. What it held before the readers came is
        the build's own (the sanitizers' shadow memory alone is tens of megabytes), so the
        readers' cost is measured from there."""
        path = os.path.join(self.folder, "big.halviotrace")
        size = 64 * MEGABYTE
        line = json.dumps({"n": 1, "line": "wait 1", "t": 1, "patch": [["=", "/x", "y" * 1000]]})
        with open(path, "w") as f:
            f.write('{"halvioTrace": 1, "source": "s.halvio"}\n')
            f.write((line + "\n") * (size // (len(line) + 1)))
        port = self.start(path)
        before = self.memory("VmRSS")
        readers = []
        for _ in range(8):
            reader = socket.create_connection(("127.0.0.1", port), timeout=LIMIT)
            self.addCleanup(reader.close)
            reader.sendall(f"GET /trace HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
            self.assertTrue(reader.recv(65536).startswith(b"HTTP/1.1 200"))
            readers.append(reader)
        self.assertLess(self.memory("VmHWM") - before, size // 2)

    def test_what_is_no_trace_is_refused(self):
        for content in ["", "boot\n", '{"halvio": 1}\n']:
            path = write(self.folder, content, "not.halviotrace")
            result = subprocess.run([HALVIO, "show", "--port", "0", path], capture_output=True,
                                    text=True, timeout=LIMIT)
            self.assertEqual(result.returncode, 2, content)
            self.assertIn("is no trace", result.stderr)


if __name__ == "__main__":
    HALVIO, REPO = sys.argv[1:3]
    del sys.argv[1:3]
    # Each test works in a folder of its own, where the matrix writes its results folder.
    work = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, work, True)
    os.chdir(work)
    unittest.main()
