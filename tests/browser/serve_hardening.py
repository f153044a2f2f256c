"""halvio serve against clients that mean harm or are careless, over raw sockets: a page line
that would become two, reads from another site, bodies past the limit in every encoding, slow
clients, hundreds of idle connections, a port already taken, and a refused request that carries
another inside its body.
Run as: python3 serve_hardening.py HALVIO [TestCase]"""

import json
import os
import resource
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import serve_http
from serve_http import LIMIT, Server


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def read_answers(connection):
    """Everything the server sends until it closes the connection."""
    answer = b""
    try:
        while chunk := connection.recv(65536):
            answer += chunk
    except ConnectionResetError:
        pass
    return answer


class HardeningCase(unittest.TestCase):
    def setUp(self):
        self.server = Server()
        self.own = self.server.host
        self.action = {"Host": self.own, "Origin": f"http://{self.own}",
                       "Content-Type": "application/json"}

    def tearDown(self):
        self.server.stop()

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.server.port), timeout=LIMIT)

    def post_raw(self, path, value):
        status, body = self.server.raw("POST", path, self.action, json.dumps(value).encode())
        return status, json.loads(body) if status == 200 else body

    def replay(self, script, *extra):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "recorded.halvio")
            with open(path, "w") as file:
                file.write(script + "".join(line + "\n" for line in extra))
            return subprocess.run([serve_http.HALVIO, "--json", "run", path], capture_output=True,
                                  text=True, timeout=LIMIT)


class LineTest(HardeningCase):
    def test_a_page_line_that_would_become_two_is_refused(self):
        host_file = "/etc/passwd"
        second = f"file put /var/mobile/pw {host_file}"
        cases = [
            ("a newline", {"line": f"defaults write com.x k -array a\n{second}"}),
            ("a quoted newline", {"line": f'defaults write com.x k -string "v\n{second}"'}),
            ("a carriage return", {"line": f"lock\r{second}"}),
            ("a line separator", {"line": "say a\u2028b"}),
            ("a next line", {"line": "say a\u0085b"}),
            ("a nul", {"line": "say a\u0000b"}),
            ("a word with a newline", {"words": ["defaults", "write", "com.x", "k", "-string",
                                                 f"v\n{second}"]}),
        ]
        for name, body in cases:
            with self.subTest(name):
                status, reply = self.post_raw("/command", body)
                self.assertEqual(status, 200)
                self.assertFalse(reply["ok"])
                self.assertEqual(reply["exit"], 2)
                self.assertIn("control character", reply["error"])
        status, reply = self.post_raw("/boot", {"settings": [f"present=A\n{second}"]})
        self.assertFalse(reply["ok"])
        self.assertIn("control character", reply["error"])
        script = self.server.get("/script")
        self.assertNotIn("file", script)
        self.assertNotIn("com.x", script)
        self.assertEqual(self.replay(script).returncode, 0)

    def test_words_the_server_quotes_replay_as_they_ran(self):
        value = 'a "b" \\ #c\td'
        status, reply = self.post_raw("/boot", {"settings": ["apps=com.a#b,com.c"]})
        self.assertTrue(reply["ok"], reply)
        status, reply = self.post_raw("/command", {"words": [
            "defaults", "write", "com.x", "k", "-string", value]})
        self.assertTrue(reply["ok"], reply)
        live = self.server.run("defaults read com.x k")
        self.assertEqual(live, value)
        script = self.server.get("/script")
        self.assertIn('\ndevice "apps=com.a#b,com.c"\n', script)
        replay = self.replay(script, "defaults read com.x k")
        self.assertEqual(replay.returncode, 0, replay.stderr)
        self.assertEqual(json.loads(replay.stdout.splitlines()[-1])["answer"], live)

    def test_a_command_is_a_line_or_words(self):
        for body in ({}, {"line": 1}, {"words": "lock"}, {"words": ["lock", 1]}):
            with self.subTest(json.dumps(body)):
                self.assertEqual(self.post_raw("/command", body)[0], 400)


class ReadGuardTest(HardeningCase):
    def test_only_the_entry_answers_another_site(self):
        other = f"http://127.0.0.1:{self.server.port + 1}"
        cases = [
            ("/state", {"Sec-Fetch-Site": "cross-site"}, 403),
            ("/state", {"Sec-Fetch-Site": "same-site"}, 403),
            ("/script", {"Sec-Fetch-Site": "cross-site"}, 403),
            ("/events", {"Sec-Fetch-Site": "cross-site"}, 403),
            ("/page.js", {"Sec-Fetch-Site": "same-site"}, 403),
            ("/state", {"Origin": other}, 403),
            ("/", {"Sec-Fetch-Site": "cross-site"}, 200),
            ("/state", {"Sec-Fetch-Site": "same-origin"}, 200),
            ("/state", {"Sec-Fetch-Site": "none"}, 200),
            ("/state", {}, 200),
            ("/state", {"Origin": f"http://{self.own}"}, 200),
        ]
        for path, headers, status in cases:
            with self.subTest(path=path, headers=headers):
                self.assertEqual(self.server.raw("GET", path, dict(headers, Host=self.own))[0],
                                 status)

    def test_another_site_cannot_take_the_update_streams(self):
        def open_stream(fetch_site):
            connection = self.connect()
            connection.sendall(f"GET /events HTTP/1.1\r\nHost: {self.own}\r\n"
                               f"Sec-Fetch-Site: {fetch_site}\r\n\r\n".encode())
            head = b""
            while b"\r\n" not in head:
                head += connection.recv(1)
            return connection, int(head.split(b" ")[1])

        foreign = [open_stream("cross-site") for _ in range(8)]
        self.assertEqual([status for _, status in foreign], [403] * 8)
        own, status = open_stream("same-origin")
        self.assertEqual(status, 200)
        for connection, _ in foreign + [(own, status)]:
            connection.close()


class BodyLimitTest(HardeningCase):
    def send_chunked(self, connection, total, line):
        """Sends a /command body of about `total` bytes in chunks, as far as the server reads."""
        head = (f"POST /command HTTP/1.1\r\nHost: {self.own}\r\nOrigin: http://{self.own}\r\n"
                "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n")
        connection.sendall(head.encode())
        body = json.dumps({"line": line + "x" * total}).encode()
        try:
            for start in range(0, len(body), 65536):
                piece = body[start:start + 65536]
                connection.sendall(b"%x\r\n%s\r\n" % (len(piece), piece))
            connection.sendall(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass

    def test_a_chunked_body_past_the_limit_is_refused_and_not_kept(self):
        before = peak_memory_kib(self.server.process.pid)
        with self.connect() as connection:
            sender = threading.Thread(target=self.send_chunked,
                                      args=(connection, 64 * 1024 * 1024, "say "))
            sender.start()
            answer = read_answers(connection)
            sender.join(LIMIT)
        after = peak_memory_kib(self.server.process.pid)
        print(f"\npeak memory of halvio serve: {before} KiB before a 64 MiB chunked body, "
              f"{after} KiB after", file=sys.stderr)
        self.assertTrue(answer.startswith(b"HTTP/1.1 413"), answer[:200])
        # Far less than the body: what the server keeps is its limit, and a sanitizer's own.
        self.assertLess(after - before, 32 * 1024)
        self.assertEqual(self.server.raw("GET", "/state", {"Host": self.own})[0], 200)

    def test_a_body_of_no_stated_length_is_held_to_the_limit(self):
        with self.connect() as connection:
            head = (f"POST /command HTTP/1.1\r\nHost: {self.own}\r\nOrigin: http://{self.own}\r\n"
                    "Content-Type: application/json\r\n\r\n")
            connection.sendall(head.encode() + b'{"line": "say ' + b"x" * 70000)
            self.assertTrue(read_answers(connection).startswith(b"HTTP/1.1 413"))

    def test_a_small_chunked_body_is_taken(self):
        with self.connect() as connection:
            self.send_chunked(connection, 0, "lock")
            answer = read_answers(connection)
        self.assertTrue(answer.startswith(b"HTTP/1.1 200"), answer[:200])
        self.assertTrue(self.server.state()["locked"])

    def test_an_endless_line_is_cut_at_the_read_limit(self):
        heads = [
            ("a header line", f"GET /state HTTP/1.1\r\nHost: {self.own}\r\nX-Long: "),
            ("a chunk's size line", f"POST /command HTTP/1.1\r\nHost: {self.own}\r\n"
             f"Origin: http://{self.own}\r\nContent-Type: application/json\r\n"
             "Transfer-Encoding: chunked\r\n\r\n"),
        ]
        for name, head in heads:
            with self.subTest(name):
                before = peak_memory_kib(self.server.process.pid)
                with self.connect() as connection:
                    try:
                        connection.sendall(head.encode())
                        for _ in range(64):
                            connection.sendall(b"1" * (1 << 20))
                    except (BrokenPipeError, ConnectionResetError):
                        pass
                    read_answers(connection)
                grown = peak_memory_kib(self.server.process.pid) - before
                self.assertLess(grown, 32 * 1024)
                self.assertEqual(self.server.raw("GET", "/state", {"Host": self.own})[0], 200)

    def test_a_post_to_no_action_reads_no_more_than_the_limit(self):
        with self.connect() as connection:
            head = (f"POST /nothing HTTP/1.1\r\nHost: {self.own}\r\nOrigin: http://{self.own}\r\n"
                    "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n")
            piece = b"x" * 65536
            try:
                connection.sendall(head.encode() + (b"%x\r\n%s\r\n" % (len(piece), piece)) * 4)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.assertTrue(read_answers(connection).startswith(b"HTTP/1.1 413"))


class SlowClientTest(HardeningCase):
    def test_slow_clients_leave_the_state_answering_and_are_cut_at_the_deadline(self):
        stop = threading.Event()
        cut = []

        def trickle():
            with self.connect() as connection:
                connection.sendall(f"GET /state HTTP/1.1\r\nHost: {self.own}\r\n".encode())
                deadline = time.monotonic() + LIMIT
                while not stop.is_set() and time.monotonic() < deadline:
                    try:
                        connection.sendall(b"X-Slow: 1\r\n")
                        connection.settimeout(0.5)
                        if connection.recv(65536) == b"":
                            cut.append(True)
                            return
                    except socket.timeout:
                        pass
                    except (BrokenPipeError, ConnectionResetError):
                        cut.append(True)
                        return

        clients = [threading.Thread(target=trickle) for _ in range(64)]
        for client in clients:
            client.start()
        time.sleep(1)
        start = time.monotonic()
        status, _ = self.server.raw("GET", "/state", {"Host": self.own})
        took = time.monotonic() - start
        cut_before = len(cut)
        print(f"\n/state answered in {took * 1000:.1f} ms beside 64 slow clients", file=sys.stderr)
        self.assertEqual(status, 200)
        self.assertEqual(cut_before, 0, "the state answered only once slow clients were cut")
        for client in clients:
            client.join(LIMIT)
        stop.set()
        self.assertEqual(len(cut), 64)


class IdleClientTest(HardeningCase):
    def test_hundreds_of_idle_connections_leave_the_page_answered_and_are_cut_at_the_deadline(self):
        """Connections that send nothing, or their head a byte at a time, are more than the
        server has threads; the page's own request is answered while every one of them is still
        open, so none had to be cut to make way for it."""
        wanted = 700
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if soft < wanted + 100:
            resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, wanted + 200), hard))
        idle = [self.connect() for _ in range(500)]
        slow = [self.connect() for _ in range(200)]
        for connection in slow:
            connection.sendall(b"G")
        for connection in slow:
            connection.sendall(b"ET /state HTTP/1.1\r\n")
        status, _ = self.server.raw("GET", "/state", {"Host": self.own})
        self.assertEqual(status, 200)
        for connection in idle + slow:
            connection.setblocking(False)
        open_ones = 0
        for connection in idle + slow:
            try:
                connection.recv(1)
            except BlockingIOError:
                open_ones += 1
        self.assertEqual(open_ones, len(idle) + len(slow),
                         "the state answered only once idle connections were cut")
        # At the deadline each is closed.
        for connection in idle + slow:
            connection.setblocking(True)
            connection.settimeout(LIMIT)
            self.assertEqual(connection.recv(1), b"")
            connection.close()


class PortTest(unittest.TestCase):
    def serve(self, port):
        return subprocess.Popen([serve_http.HALVIO, "serve", "--port", str(port)],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def test_a_port_in_use_is_an_error_that_names_it(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        first = self.serve(port)
        try:
            self.assertIn(f"http://127.0.0.1:{port}/", first.stdout.readline())
            second = self.serve(port)
            try:
                _, error = second.communicate(timeout=LIMIT)
            finally:
                second.kill()
                second.wait()
            self.assertEqual(second.returncode, 2)
            self.assertIn(f"127.0.0.1:{port}", error)
            self.assertIn("in use", error)
        finally:
            first.terminate()
            first.wait(timeout=LIMIT)
            first.stdout.close()
            first.stderr.close()


class SmuggleTest(HardeningCase):
    def test_no_byte_of_a_refused_request_is_read_as_a_request(self):
        inner = json.dumps({"line": "lock"}).encode()
        smuggled = (f"POST /command HTTP/1.1\r\nHost: {self.own}\r\nOrigin: http://{self.own}\r\n"
                    f"Content-Type: application/json\r\nContent-Length: {len(inner)}\r\n\r\n"
                    ).encode() + inner
        foreign = f"Host: {self.own}\r\nOrigin: http://evil.example\r\nContent-Type: text/plain\r\n"
        cases = [
            ("another site", "POST /command", foreign),
            ("a form's body", "POST /command", f"Host: {self.own}\r\nContent-Type: text/plain\r\n"),
            ("a rebound name", "POST /command", "Host: evil.example\r\n"),
            ("another method", "PUT /command", f"Host: {self.own}\r\n"),
            ("a read from another site", "GET /state", f"Host: {self.own}\r\nSec-Fetch-Site: cross-site\r\n"),
            ("an accepted read", "GET /state", f"Host: {self.own}\r\n"),
        ]
        for name, start, headers in cases:
            with self.subTest(name), self.connect() as connection:
                request = f"{start} HTTP/1.1\r\n{headers}Content-Length: {len(smuggled)}\r\n\r\n"
                # The body apart from the head, as the server has answered the head by then.
                connection.sendall(request.encode())
                time.sleep(0.2)
                try:
                    connection.sendall(smuggled)
                except (BrokenPipeError, ConnectionResetError):
                    pass
                answer = read_answers(connection)
                self.assertEqual(answer.count(b"HTTP/1.1 "), 1, answer)
        self.assertFalse(self.server.state()["locked"])
        self.assertNotIn("lock", self.server.get("/script"))


if __name__ == "__main__":
    serve_http.HALVIO = sys.argv.pop(1)
    unittest.main()
