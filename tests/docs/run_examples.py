"""Every block marked `halvio` in the given Markdown files is a whole script, and each must run
on a fresh device with exit 0; and the reference (the file named HALVIO.md) describes every
command `halvio help` lists, in bold: **`NAME ...`**. Run as:
python3 run_examples.py HALVIO FILE.md ..."""

import os
import re
import subprocess
import sys
import tempfile

BLOCK = re.compile(r"^( *)```halvio\n(.*?)^\1```$", re.MULTILINE | re.DOTALL)


def examples(path):
    with open(path) as f:
        text = f.read()
    for match in BLOCK.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        indent = len(match.group(1))
        yield line, "".join(l[indent:] + "\n" for l in match.group(2).splitlines())


def commands(halvio):
    """The command names halvio help lists: by group under "Commands", after each group's
    title."""
    text = subprocess.run([halvio, "help"], capture_output=True, text=True, timeout=60).stdout
    listed = text[text.index("Commands"):].split("\n\n")[0].splitlines()[1:]
    return sorted({name for line in listed for name in line[14:].split()})


def undocumented(halvio, path):
    with open(path) as f:
        text = f.read()
    return [name for name in commands(halvio) if f"**`{name}" not in text]


def main(halvio, files):
    failures = count = 0
    for path in files:
        if os.path.basename(path) == "HALVIO.md":
            for name in undocumented(halvio, path):
                failures += 1
                print(f"{path}: the command {name} is not described", file=sys.stderr)
    with tempfile.TemporaryDirectory() as folder:
        for path in files:
            for line, script in examples(path):
                count += 1
                name = os.path.join(folder, f"{os.path.basename(path)}-{line}.halvio")
                with open(name, "w") as f:
                    f.write(script)
                result = subprocess.run([halvio, "run", "--quiet", name], capture_output=True,
                                        text=True, timeout=120)
                if result.returncode != 0:
                    failures += 1
                    print(f"{path}:{line}: the example ended with {result.returncode}:\n"
                          f"{result.stderr}", file=sys.stderr)
    if count == 0:
        print("no halvio examples found", file=sys.stderr)
        return 1
    print(f"{count} examples; {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
