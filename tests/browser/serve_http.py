"""halvio serve as a local server meets it: requests from elsewhere refused, the clock following
the wall clock and standing when paused, and a recorded session that replays to the same state.
Each case speaks HTTP to a real halvio serve. Run as: python3 serve_http.py HALVIO [TestCase]"""

import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HALVIO = None
LIMIT = 60  # seconds any wait on the server may take, however loaded the machine


class Server:
    """One halvio serve on a free port, stopped at the end."""

    def __init__(self, *profile, root=None):
        args = [HALVIO, "serve", "--port", "0"] + [f"--profile={p}" for p in profile]
        if root:
            args += ["--root", root]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], LIMIT)
        line = self.process.stdout.readline() if ready else ""
        if "http://127.0.0.1:" not in line:
            self.stop()
            raise RuntimeError("halvio serve printed no address: " + repr(line))
        self.port = int(line.split("http://127.0.0.1:")[1].split("/")[0])
        self.host = f"127.0.0.1:{self.port}"

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=LIMIT)
        self.process.stdout.close()

    def raw(self, method, path, headers, body=b"", address="127.0.0.1"):
        """The status and body of one request written as given: no header is added."""
        request = f"{method} {path} HTTP/1.1\r\n"
        for name, value in headers.items():
            request += f"{name}: {value}\r\n"
        if body:
            request += f"Content-Length: {len(body)}\r\n"
        request = request.encode() + b"Connection: close\r\n\r\n" + body
        with socket.create_connection((address, self.port), timeout=LIMIT) as connection:
            connection.sendall(request)
            answer = b""
            while chunk := connection.recv(65536):
                answer += chunk
        head, _, content = answer.partition(b"\r\n\r\n")
        return int(head.split(b" ")[1]), content.decode(errors="replace")

    def get(self, path):
        status, body = self.raw("GET", path, {"Host": self.host})
        assert status == 200, (path, status, body)
        return body

    def post(self, path, value):
        status, body = self.raw("POST", path, {
            "Host": self.host, "Origin": f"http://{self.host}",
            "Content-Type": "application/json"}, json.dumps(value).encode())
        assert status == 200, (path, status, body)
        return json.loads(body)

    def run(self, line):
        reply = self.post("/command", {"line": line})
        assert reply["ok"], (line, reply)
        return reply["answer"]

    def state(self):
        return json.loads(self.get("/state"))["state"]

    def wait_for(self, what, check):
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            state = self.state()
            if check(state):
                return state
            time.sleep(0.05)
        raise AssertionError("the device never showed " + what)


class ServerCase(unittest.TestCase):
    def setUp(self):
        self.server = Server("apps=com.example.game,com.example.mail")

    def tearDown(self):
        self.server.stop()


class RefusalTest(ServerCase):
    def test_requests_from_elsewhere_are_refused_and_change_nothing(self):
        own = self.server.host
        line = json.dumps({"line": "lock"}).encode()
        post = {"Host": own, "Origin": f"http://{own}", "Content-Type": "application/json"}
        cases = [
            ("a rebound name", "GET", "/state", {"Host": f"evil.example:{self.server.port}"}, b"", 421),
            ("another port", "GET", "/state", {"Host": f"127.0.0.1:{self.server.port + 1}"}, b"", 421),
            ("no Host", "GET", "/state", {}, b"", 421),
            ("a rebound name acting", "POST", "/command", dict(post, Host="evil.example"), line, 421),
            ("another site's page", "POST", "/command", dict(post, Origin="http://evil.example"), line, 403),
            ("another port's page", "POST", "/command",
             dict(post, Origin=f"http://127.0.0.1:{self.server.port + 1}"), line, 403),
            ("a sandboxed page", "POST", "/command", dict(post, Origin="null"), line, 403),
            ("cross-site fetch", "POST", "/command", dict(post, **{"Sec-Fetch-Site": "cross-site"}), line, 403),
            ("a form's body", "POST", "/command", dict(post, **{"Content-Type": "text/plain"}), line, 415),
            ("no body type", "POST", "/command", {"Host": own}, line, 415),
            ("another method", "PUT", "/command", post, line, 405),
            ("a body too large", "POST", "/command", post,
             json.dumps({"line": "say " + "x" * 70000}).encode(), 413),
            ("an address too long", "GET", "/state?" + "x" * 9000, {"Host": own}, b"", 414),
        ]
        for name, method, path, headers, body, status in cases:
            with self.subTest(name):
                self.assertEqual(self.server.raw(method, path, headers, body)[0], status)
        self.assertFalse(self.server.state()["locked"])
        self.assertEqual(self.server.raw("GET", "/state", {"Host": f"localhost:{self.server.port}"})[0], 200)
        self.server.run("lock")
        self.assertTrue(self.server.state()["locked"])

    def test_the_page_names_no_host_file(self):
        with tempfile.NamedTemporaryFile("w", suffix=".plist") as host_file:
            host_file.write("<plist><dict/></plist>")
            host_file.flush()
            for command in ("file", "file@phone", "file@>=5.0"):
                with self.subTest(command):
                    reply = self.server.post(
                        "/command", {"line": f"{command} put /var/mobile/x.plist {host_file.name}"})
                    self.assertFalse(reply["ok"])
                    self.assertIn("host files", reply["error"])
        self.assertNotIn("file", self.server.get("/script"))
        self.assertEqual(self.server.post("/command", {"line": "plist set ../../etc/x k -bool yes"})["exit"], 2)

    def test_update_streams_are_bounded_and_a_closed_one_frees_its_place(self):
        def open_stream():
            connection = socket.create_connection(("127.0.0.1", self.server.port), timeout=LIMIT)
            connection.sendall(f"GET /events HTTP/1.1\r\nHost: {self.server.host}\r\n\r\n".encode())
            head = b""
            while b"\r\n" not in head:
                head += connection.recv(1)
            return connection, int(head.split(b" ")[1])

        streams = [open_stream() for _ in range(6)]
        self.assertEqual([status for _, status in streams], [200] * 6)
        extra, status = open_stream()
        extra.close()
        self.assertEqual(status, 503)
        self.assertEqual(self.server.raw("GET", "/state", {"Host": self.server.host})[0], 200)
        streams.pop()[0].close()
        deadline = time.monotonic() + LIMIT
        while True:
            again, status = open_stream()
            again.close()
            if status == 200 or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertEqual(status, 200)
        for connection, _ in streams:
            connection.close()

    def test_only_the_loopback_address_listens(self):
        with self.assertRaises(OSError):
            self.server.raw("GET", "/state", {"Host": self.server.host}, address="127.0.0.2")


class ClockTest(ServerCase):
    def test_a_held_finger_becomes_a_long_press_on_the_wall_clock(self):
        self.server.run("activator send com.tovalde.halviopro")
        self.server.run("touch down 100 300")
        state = self.server.wait_for("the overlay closed", lambda s: not s["overlay"]["visible"])
        self.assertGreaterEqual(state["time"], 0.2)

    def test_paused_the_clock_moves_only_by_waits(self):
        self.server.post("/clock", {"live": False})
        self.server.run("activator send com.tovalde.halviopro")
        self.server.run("touch down 100 300")
        before = self.server.state()
        time.sleep(0.5)
        self.assertEqual(self.server.state()["time"], before["time"])
        self.assertTrue(self.server.state()["overlay"]["visible"])
        self.server.run("wait 0.25")
        self.assertFalse(self.server.state()["overlay"]["visible"])
        self.assertEqual(self.server.state()["time"], before["time"] + 0.25)


class ReplayTest(ServerCase):
    def test_a_recorded_session_replays_to_the_same_state(self):
        run = self.server.run
        run("activator send com.tovalde.halviopro")
        run("touch down 100 300")
        for x in range(105, 160, 5):
            run(f"touch move {x} 300")
        run("touch up")
        run("touch down 200 300")
        self.server.wait_for("the overlay closed", lambda s: not s["overlay"]["visible"])
        run("touch up")
        run("switch set off")
        run("settings open prefs:root=Halvio%20Pro")
        run('settings set "Overlay Alpha" 0.3')
        run("front com.example.game")
        run("state")  # asks only: left out of the recording
        self.server.post("/clock", {"live": False})
        live = self.server.state()
        script = self.server.get("/script?expect=1")
        self.assertNotIn("\nstate\n", script)
        self.assertIn(f"expect brightness == {json.dumps(live['brightness'])}", script)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "recorded.halvio")
            with open(path, "w") as file:
                file.write(script + "state\n")
            replay = subprocess.run([HALVIO, "--json", "run", path], capture_output=True,
                                    text=True, timeout=LIMIT)
        self.assertEqual(replay.returncode, 0, replay.stderr)
        replayed = json.loads(replay.stdout.splitlines()[-1])["state"]
        self.assertNotEqual(live["levels"], [])
        self.assertEqual(replayed, live)


class BootTest(ServerCase):
    def test_the_page_is_given_the_releases_the_device_knows(self):
        releases = json.loads(self.server.get("/state"))["releases"]
        self.assertIn(self.server.state()["release"], releases)
        self.assertEqual(releases, sorted(releases, key=lambda r: tuple(map(int, r.split(".")))))
        self.assertTrue({"5.0", "8.4", "13.0"} <= set(releases), releases)

    def test_the_page_is_given_the_name_of_every_key_of_the_state(self):
        answer = json.loads(self.server.get("/state"))
        names = answer["stateNames"]
        self.assertEqual(names["overlay"], "overlay")
        self.assertEqual(names["springBoardPreferences"], "springboardPrefs")
        # A key the server did not name would be one the page spells for itself.
        self.assertTrue(answer["state"]["booted"])
        self.assertLessEqual(set(answer["state"]), set(names.values()))

    def test_a_new_boot_takes_the_profile_and_starts_the_recording_again(self):
        self.server.run("lock")
        self.server.run("defaults write com.tovalde.halviopro lumaStep -bool true")
        refused = self.server.post("/boot", {"settings": ["ios=99.9"]})
        self.assertFalse(refused["ok"])
        self.assertTrue(self.server.state()["locked"])  # the device it had runs on
        self.assertEqual(self.server.state()["settingsFile"], {"lumaStep": True})
        self.assertTrue(self.server.post("/boot", {"settings": ["ios=8.4", "idiom=pad"]})["ok"])
        state = self.server.state()
        self.assertEqual((state["release"], state["locked"], state["settingsFile"]), ("8.4", False, None))
        script = self.server.get("/script")
        self.assertIn("\ndevice ios=8.4 idiom=pad\nboot\n", script)
        self.assertNotIn("lock", script)

    def test_a_boot_that_cannot_make_its_device_says_why_and_the_server_goes_on(self):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        server = Server(root=root)
        self.addCleanup(server.stop)
        # A file where the device keeps its preferences folder: no device can be made there.
        preferences = os.path.join(root, "var/mobile/Library/Preferences")
        shutil.rmtree(preferences)
        open(preferences, "w").close()
        refused = server.post("/boot", {"settings": []})
        self.assertFalse(refused["ok"])
        self.assertIn("cannot make the device's folder /var/mobile/Library/Preferences",
                      refused["error"])
        self.assertIn("Not a directory", json.loads(server.get("/state"))["state"]["error"])
        line = server.post("/command", {"line": "state"})
        self.assertFalse(line["ok"])
        self.assertIn("no device (cannot make the device's folder", line["error"])
        self.assertIn("boot", server.get("/script"))
        self.assertIn('"end"', server.get("/trace"))
        os.remove(preferences)
        self.assertTrue(server.post("/boot", {"settings": []})["ok"])
        self.assertEqual(server.run("expect brightness == 0.5"), "ok")


if __name__ == "__main__":
    HALVIO = sys.argv.pop(1)
    unittest.main()
