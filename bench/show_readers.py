"""What halvio show holds while many slow readers take one long trace: a trace of 100 MB, eight
readers at once that each take 64 KB every 50 ms for three seconds, and the server's peak resident
memory (VmHWM) at the end, against the same server with no reader (its floor), for this build
and for halvio as it was at 1fd08f4, in one run, each repeated in a shuffled order.

Run as: python3 bench/show_readers.py HALVIO [--today HALVIO] [--cores 12-14] [--repetitions R]
(./run bench show)."""

import argparse
import json
import os
import random
import select
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
MEGABYTE = 1024 * 1024
READERS = 8
PIECE = 64 * 1024


def write_trace(path, size):
    line = json.dumps({"n": 1, "line": "wait 1", "t": 1, "patch": [["=", "/x", "y" * 4000]]})
    with open(path, "w") as f:
        f.write('{"halvioTrace": 1, "source": "s.halvio"}\n')
        f.write((line + "\n") * (size // (len(line) + 1)))


def start(halvio, trace, cores):
    server = subprocess.Popen(["taskset", "-c", cores, halvio, "show", "--port", "0", trace],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    ready, _, _ = select.select([server.stdout], [], [], 60)
    line = server.stdout.readline() if ready else ""
    if "http://127.0.0.1:" not in line:
        sys.exit(f"{halvio} show printed no address")
    return server, int(line.split("http://127.0.0.1:")[1].split("/")[0])


def read_slowly(port, seconds):
    with socket.create_connection(("127.0.0.1", port), timeout=60) as reader:
        reader.sendall(f"GET /trace HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
        until = time.monotonic() + seconds
        while time.monotonic() < until and reader.recv(PIECE):
            time.sleep(0.05)


def peak(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(line.split()[1]) * 1024 for line in f if line.startswith("VmHWM:"))


def one_run(halvio, trace, cores, readers):
    server, port = start(halvio, trace, cores)
    try:
        threads = [threading.Thread(target=read_slowly, args=(port, 3)) for _ in range(readers)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        if not readers:
            time.sleep(1)
        return peak(server.pid)
    finally:
        server.terminate()
        server.wait(60)
        server.stdout.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("halvio")
    parser.add_argument("--today", default=os.path.join(ROOT, "build", "baseline-1fd08f4", "build",
                                                         "sim", "halvio"))
    parser.add_argument("--cores", default=os.environ.get("HALVIO_BENCH_CORES", "12-14"))
    parser.add_argument("--repetitions", type=int, default=3)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        trace = os.path.join(work, "long.halviotrace")
        write_trace(trace, 100 * MEGABYTE)
        size = os.path.getsize(trace)
        runs = [(name, halvio, readers) for name, halvio in (("this build", options.halvio),
                                                              ("1fd08f4", options.today))
                for readers in (0, READERS)]
        peaks = {(name, readers): [] for name, _, readers in runs}
        for _ in range(options.repetitions):
            random.shuffle(runs)
            for name, halvio, readers in runs:
                peaks[(name, readers)].append(one_run(halvio, trace, options.cores, readers))
    print(f"\nhalvio show of a {size / MEGABYTE:.0f} MiB trace, {READERS} readers at once taking "
          f"{PIECE // 1024} KiB every 50 ms for 3 s; peak resident memory (VmHWM), median of "
          f"{options.repetitions}")
    print(f"{'build':<12} {'no reader MiB':>14} {'8 readers MiB':>14} {'added MiB':>10}")
    for name in ("this build", "1fd08f4"):
        idle = statistics.median(peaks[(name, 0)]) / MEGABYTE
        busy = statistics.median(peaks[(name, READERS)]) / MEGABYTE
        print(f"{name:<12} {idle:>14.1f} {busy:>14.1f} {busy - idle:>10.1f}")


if __name__ == "__main__":
    main()
