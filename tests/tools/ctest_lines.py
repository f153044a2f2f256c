#!/usr/bin/env python3
"""ctest's output held to 100 columns, for ./run test.

ctest pads every progress line to its longest test name (some are over 130 characters), and
prints a failed test's own output in among the progress lines. This filter shortens each long
name in its middle, keeps the dots and the result, and holds a failure's output back until the
summary has been printed, then prints it under the test's name. The checkout's path is left out
of the paths ctest names; everything else passes as it is.
"""

import os
import re
import sys

WIDTH = 100
# A name may hold spaces (a parameter's value); the result is the last column's word and time.
RESULT = r"(?P<result>(?:Passed|\*\*\*|Failed|Not Run|Subprocess|Exception|Timeout).*)"
PROGRESS = re.compile(r"^(?P<head>\s*\d+/\d+ Test\s+#\d+: )(?P<name>.*?) [ .]*" + RESULT + "$")
START = re.compile(r"^(?P<head>\s*Start\s+\d+: )(?P<name>.*)$")
LISTED = re.compile(r"^(?P<head>\s*\d+ - )(?P<name>.*?)(?P<tail> \([^()]*\))$")
SUMMARY = re.compile(r"^\d+% tests passed")
PASSED = re.compile(r"^Passed\b")


def shortened(name, room):
    """The name in at most room characters: its start and end, with ... between."""
    if len(name) <= room:
        return name
    keep = max(room - 3, 2)
    front = (keep + 1) // 2
    return name[:front] + "..." + name[len(name) - (keep - front):]


def progress_line(match):
    head, name = match["head"], match["name"]
    result = re.sub(r"\s+", " ", match["result"].strip())
    result = shortened(result, WIDTH - len(head) - 20)
    room = WIDTH - len(head) - len(result) - 2
    name = shortened(name, max(room - 3, 12))
    dots = "." * max(WIDTH - len(head) - len(name) - len(result) - 2, 3)
    return f"{head}{name} {dots} {result}"


def fitted(line, match, tail=""):
    head = match["head"]
    return head + shortened(match["name"], WIDTH - len(head) - len(tail)) + tail


def main():
    held = []  # (the failed test's line, its output)
    after_summary = False
    for raw in sys.stdin:
        line = raw.rstrip("\n").expandtabs()
        if not after_summary:
            progress = PROGRESS.match(line)
            if progress:
                short = progress_line(progress)
                print(short, flush=True)
                if not PASSED.match(progress["result"].strip()):
                    held.append((short, []))
                continue
            start = START.match(line)
            if start:
                print(fitted(line, start), flush=True)
                continue
            if SUMMARY.match(line):
                after_summary = True
            elif held:
                # Between a failure's line and the next test's: that failure's own output.
                held[-1][1].append(line)
                continue
        # The checkout's own path, which may be long, is left out of the paths ctest names.
        line = line.replace(os.getcwd() + "/", "")
        listed = LISTED.match(line)
        if listed and after_summary:
            print(fitted(line, listed, listed["tail"]), flush=True)
        else:
            print(line, flush=True)
    for short, output in held:
        print()
        print("=" * WIDTH)
        print(short.strip())
        print("=" * WIDTH)
        print("\n".join(output).strip("\n"))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
