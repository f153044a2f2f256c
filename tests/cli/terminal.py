"""What a process prints, read in order, and a program on a pseudo-terminal: shared by the tests
that drive halvio as a person does."""

import fcntl
import os
import pty
import select
import signal
import struct
import termios
import time


class Output:
    """What a process prints, read in order; each wait consumes what it found, so waiting for
    the next prompt waits for a new one."""

    def __init__(self, fd):
        self.fd = fd
        self.seen = b""
        self.read_up_to = 0

    def read_more(self, timeout):
        if not select.select([self.fd], [], [], timeout)[0]:
            return False
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:
            return False
        self.seen += chunk
        return bool(chunk)

    def wait_for(self, text, timeout=60):
        deadline = time.monotonic() + timeout
        while (found := self.seen.find(text.encode(), self.read_up_to)) < 0:
            left = deadline - time.monotonic()
            if left <= 0 or not self.read_more(left):
                raise AssertionError(f"never saw {text!r} in {self.seen.decode(errors='replace')!r}")
        self.read_up_to = found + len(text)

    def count(self, text):
        return self.seen.decode(errors="replace").count(text)


class Terminal(Output):
    """A program (halvio) on a pseudo-terminal, with the environment and arguments given."""

    def __init__(self, program, env, *args):
        pid, fd = pty.fork()
        if pid == 0:
            os.execve(program, [program, *args], env)
        super().__init__(fd)
        self.pid = pid

    def resize(self, rows, columns):
        """The terminal's size, as a window of that many rows and columns would give it."""
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def editing(self):
        return not termios.tcgetattr(self.fd)[3] & termios.ICANON

    def prompt(self, timeout=60):
        """Waits for the next prompt and for the line editor to hold the terminal: keys typed
        before it does are flushed, as a terminal does when a program takes it over."""
        self.wait_for("halvio> ", timeout)
        deadline = time.monotonic() + timeout
        while not self.editing():
            if time.monotonic() > deadline:
                raise AssertionError("the line editor never took the terminal")
            time.sleep(0.01)

    def type(self, text):
        os.write(self.fd, text.encode())

    def finish(self, timeout=60):
        deadline = time.monotonic() + timeout
        while not (ended := os.waitpid(self.pid, os.WNOHANG))[0]:
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                raise AssertionError(f"halvio did not end: {self.seen.decode(errors='replace')!r}")
            self.read_more(0.1)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(ended[1])
