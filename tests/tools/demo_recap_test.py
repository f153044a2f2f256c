"""./run demo's last screen: the scripts run last, so that their count of what held is above
./run's own lines, which say what the matrix showed and what to try next. The demo itself runs
on fresh machines in CI; this runs its ending on a matrix's JUnit report. Run as:
python3 demo_recap_test.py RUN_SCRIPT"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

RUN = None


def recap(junit, path):
    """demo_recap from ./run, run on its own."""
    with open(RUN) as f:
        function = re.search(r"^demo_recap\(\) \{\n.*?^\}\n", f.read(), re.MULTILINE | re.DOTALL)
    return subprocess.run(["bash", "-c", function.group(0) + 'demo_recap "$1"', "bash", junit],
                          capture_output=True, text=True, timeout=60,
                          env={**os.environ, "PATH": path}, check=True).stdout


class DemoRecapTest(unittest.TestCase):
    def test_the_demo_ends_with_the_scripts_count_what_the_matrix_showed_and_what_next(self):
        with open(RUN) as f:
            demo = re.search(r"^  demo\)\n(.*?);;", f.read(), re.MULTILINE | re.DOTALL).group(1)
        commands = [line.strip() for line in demo.splitlines()
                    if line.strip() and not line.strip().startswith("#")]
        self.assertTrue(commands[-2].startswith("demo/overlay-ios8.halvio demo/pane.halvio"))
        self.assertTrue(commands[-1].startswith("demo_recap "))
        with tempfile.TemporaryDirectory() as folder:
            junit = os.path.join(folder, "matrix.xml")
            with open(junit, "w") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuites tests="48" '
                        'failures="0" errors="0" time="1.2">\n</testsuites>\n')
            lines = recap(junit, "/usr/bin:/bin").splitlines()
            self.assertIn("demo/matrix.halvio on all 48 combinations", lines[1])
            for wanted in ("./run sim", "build/default/sim/halvio watch",
                           "build/default/sim/halvio help", "./run install"):
                self.assertTrue([line for line in lines if wanted in line], wanted)
            self.assertLessEqual(len(lines), 8)
            self.assertTrue(all(len(line) <= 100 for line in lines), lines)
            # Once installed, halvio is named by its own name.
            os.symlink("/bin/true", os.path.join(folder, "halvio"))
            installed = recap(junit, folder + ":/usr/bin:/bin")
            self.assertIn("  halvio watch  ", installed)
            self.assertNotIn("build/default", installed)


if __name__ == "__main__":
    RUN = sys.argv.pop(1)
    unittest.main()
