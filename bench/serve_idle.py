"""How long halvio serve takes to answer the page's own request (GET /state) while many
connections stand open without sending a byte, or sending their head a byte at a time, beside
the same request with none open (the floor). Each figure is the median of several tries, each on
a fresh server; the server is pinned to the cores given.
Run as: python3 bench/serve_idle.py HALVIO [IDLE_CONNECTIONS] [CORES]"""

import select
import socket
import statistics
import subprocess
import sys
import time

LIMIT = 120


def start(halvio, cores):
    process = subprocess.Popen(["taskset", "-c", cores, halvio, "serve", "--port", "0"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    ready, _, _ = select.select([process.stdout], [], [], LIMIT)
    line = process.stdout.readline() if ready else ""
    port = int(line.split("http://127.0.0.1:")[1].split("/")[0])
    return process, port


def state_seconds(port):
    request = f"GET /state HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n"
    started = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=LIMIT) as connection:
        connection.sendall(request.encode())
        answer = b""
        while chunk := connection.recv(65536):
            answer += chunk
    assert answer.startswith(b"HTTP/1.1 200"), answer[:100]
    return time.monotonic() - started


def one_try(halvio, cores, idle, trickle):
    process, port = start(halvio, cores)
    try:
        time.sleep(0.5)
        open_ones = []
        for _ in range(idle):
            connection = socket.create_connection(("127.0.0.1", port), timeout=LIMIT)
            if trickle:
                connection.sendall(b"G")
            open_ones.append(connection)
        time.sleep(0.2)
        took = state_seconds(port)
        for connection in open_ones:
            connection.close()
        return took
    finally:
        process.terminate()
        process.wait(LIMIT)


def main():
    halvio = sys.argv[1]
    idle = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    cores = sys.argv[3] if len(sys.argv) > 3 else "4-7"
    for name, count, trickle in [("none open (floor)", 0, False),
                                 (f"{idle} idle", idle, False),
                                 (f"{idle} with one byte of their head", idle, True)]:
        tries = [one_try(halvio, cores, count, trickle) for _ in range(5)]
        print(f"/state beside {name}: median {statistics.median(tries) * 1000:.1f} ms "
              f"(tries {', '.join(f'{t * 1000:.1f}' for t in tries)} ms)")


if __name__ == "__main__":
    main()
