"""ctest's output through ./run test's filter: every line within 100 columns, a long name
shortened in its middle with its result and time kept, and a failure's own output after the
summary. Run as: python3 ctest_lines_test.py"""

import os
import subprocess
import sys
import unittest

FILTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ctest_lines.py")
LONG = "Changes/TracePatchTest.WritesTheSmallestChangeAndCarriesItOut/the_whole_state" \
       "  # GetParam() = 32-byte object <63-F6 62-6F 85-55 00-00 B6-A7 62-6F 85-55 00-00>"


def filtered(text, cwd="/"):
    return subprocess.run([sys.executable, FILTER], input=text, capture_output=True, text=True,
                          cwd=cwd, timeout=60, check=True).stdout.splitlines()


class CtestLinesTest(unittest.TestCase):
    def test_lines_fit_and_a_failure_s_output_follows_the_summary(self):
        here = os.getcwd()
        dots = "." * 120
        lines = filtered(f"""Test project {here}/build/default
        Start 514: {LONG}
514/630 Test #514: {LONG} {dots}   Passed    0.00 sec
515/630 Test #515: short.one {dots}***Failed  Required regular expression not found. Regex=[{'x' * 90}]  0.21 sec
the failure's own output
516/630 Test #516: other.one {dots}***Timeout 120.01 sec

99% tests passed, 2 tests failed out of 630

The following tests FAILED:
\t515 - short.one (Failed)
\t514 - {LONG} (Failed)
""", cwd=here)
        for line in lines:
            self.assertLessEqual(len(line), 100, line)
        self.assertEqual(lines[0], "Test project build/default")
        passed = next(line for line in lines if line.startswith("514/630"))
        self.assertTrue(passed.startswith("514/630 Test #514: Changes/TracePatchTest."), passed)
        self.assertTrue(passed.endswith("00-00> ... Passed 0.00 sec"), passed)
        summary = lines.index("99% tests passed, 2 tests failed out of 630")
        output = lines.index("the failure's own output")
        self.assertGreater(output, summary)
        self.assertTrue(any(line.startswith("515/630") for line in lines[summary:output]))
        self.assertTrue(lines[output - 2].endswith("0.21 sec"), lines[output - 2])


if __name__ == "__main__":
    unittest.main()
