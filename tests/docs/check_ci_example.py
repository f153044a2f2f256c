"""HALVIO.md's CI workflow is whole and its halvio commands work as written: a trigger, a runner,
the shards building halvio alone and each running its part into a folder of its own, and a merge
job that makes one results folder of them, which holds every row of the matrix once. The
commands run here as the jobs would, with the three shards' folders handed to the merge.
Run as: python3 check_ci_example.py HALVIO REPO"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


def workflow(repo):
    with open(os.path.join(repo, "docs", "HALVIO.md")) as f:
        text = f.read()
    section = text[text.index("### Merged reports"):text.index("\n## ", text.index("### Merged"))]
    return re.search(r"^```\n(name: .*?)^```$", section, re.MULTILINE | re.DOTALL).group(1)


def run_steps(text):
    """Each `run:` step's command, a folded one (>-) joined as YAML joins it."""
    steps, lines = [], text.splitlines()
    for i, line in enumerate(lines):
        found = re.match(r"^(\s*)- run: (.*)$", line)
        if not found:
            continue
        if found.group(2) != ">-":
            steps.append(found.group(2))
            continue
        indent, folded = len(found.group(1)), []
        for more in lines[i + 1:]:
            if len(more) - len(more.lstrip()) <= indent + 2:
                break
            folded.append(more.strip())
        steps.append(" ".join(folded))
    return steps


def main(halvio, repo):
    text = workflow(repo)
    for needed in ["on: [push, pull_request]", "runs-on: ", "container: debian:12",
                   "shard: [1, 2, 3]", "needs: shard", "actions/upload-artifact",
                   "actions/download-artifact", "if: always()"]:
        assert needed in text, f"the workflow has no {needed!r}"
    steps = run_steps(text)
    assert steps.count("./run halvio") == 2, f"each job builds halvio alone: {steps}"
    shard = next(step for step in steps if " matrix " in step)
    merge = next(step for step in steps if " merge-reports " in step)
    with tempfile.TemporaryDirectory() as work:
        shutil.copytree(os.path.join(repo, "demo"), os.path.join(work, "demo"))
        for k in (1, 2, 3):
            command = shard.replace("${{ matrix.shard }}", str(k))
            assert "${{" not in command, command
            words = command.replace("build/default/sim/halvio", halvio).split()
            result = subprocess.run(words, cwd=work, capture_output=True, text=True, timeout=600)
            assert result.returncode == 0, f"{command}:\n{result.stdout}{result.stderr}"
        words = merge.replace("build/default/sim/halvio", halvio).split()
        result = subprocess.run(words, cwd=work, capture_output=True, text=True, timeout=600)
        assert result.returncode == 0, f"{merge}:\n{result.stdout}{result.stderr}"
        with open(os.path.join(work, "halvio-results", "results.json")) as f:
            rows = [json.loads(line) for line in f]
        assert len(rows) == 48, len(rows)
        assert sorted(row["place"] for row in rows) == list(range(48))
        assert os.path.isfile(os.path.join(work, "halvio-results", "report.html"))
    print(f"the workflow's {len(steps)} steps read; its shards and merge ran")
    return 0


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1]), sys.argv[2]))
