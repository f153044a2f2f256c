"""halvio installed as a person installs it: CMake's install of the build into a prefix (what
./run install does after building), moved elsewhere, then the installed halvio run from its new
place, its manual read by man, each shell completing it at a terminal, and ./run uninstall
taking it all away. Run as: python3 halvio_install.py BUILD_DIR SOURCE_DIR Case.test"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import shells
from terminal import Terminal

BUILD = SOURCE = None


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.home = os.path.join(cls.folder, "home")
        # Installed somewhere, then moved to the default prefix of a user of its own: what
        # halvio finds it finds from its own place, and bash-completion and fish look in
        # ~/.local/share of themselves.
        staged = os.path.join(cls.folder, "staged")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", staged], check=True,
                       capture_output=True, timeout=300)
        os.makedirs(cls.home)
        cls.prefix = os.path.join(cls.home, ".local")
        shutil.move(staged, cls.prefix)
        cls.bin = os.path.join(cls.prefix, "bin")
        cls.env = shells.environment(cls.home, "/usr/share", cls.bin)
        for key in ("XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "MANPATH"):
            cls.env.pop(key, None)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def run_in(self, *args, **kwargs):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              timeout=300, cwd=self.folder, **kwargs)

    def test_1_the_installed_halvio_runs_its_hosts_and_package_from_its_own_place(self):
        script = write(self.folder, "s.halvio", "boot\nactivator send com.tovalde.halviopro\n"
                                                "expect overlay.visible == true\n")
        result = self.run_in("halvio", "run", "--quiet", script)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "handled\nok\n")
        # The matrix starts copies of the installed halvio.
        result = self.run_in("halvio", "matrix", "--releases", "8.2,9.3", "--idioms", "phone",
                             script)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("2 combinations: 2 pass", result.stdout)
        # The binaries find the libraries beside them, not in the build.
        for path in ("bin/halvio", "lib/halvio/halvio-host", "lib/halvio/libHalvioPlatform.so"):
            dynamic = self.run_in("readelf", "-d", os.path.join(self.prefix, path)).stdout
            self.assertIn("$ORIGIN", dynamic, path)
            self.assertNotIn(BUILD, dynamic, path)

    def test_2_man_finds_the_manual_beside_bin(self):
        result = self.run_in("man", "-w", "halvio")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(),
                         os.path.join(self.prefix, "share", "man", "man1", "halvio.1"))
        page = subprocess.run(["man", "halvio"], env={**self.env, "MANPAGER": "cat"},
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(page.returncode, 0, page.stderr)
        for heading in ("SYNOPSIS", "SUBCOMMANDS", "COMMANDS", "EXAMPLES"):
            self.assertIn("\n" + heading + "\n", page.stdout)

    def test_3_each_shell_completes_the_installed_halvio_at_a_terminal(self):
        rc = write(self.folder, "bashrc", f"source {shells.BASH_COMPLETION}\nPS1='bash> '\n")
        bash = Terminal("/bin/bash", self.env, "--noprofile", "--rcfile", rc, "-i")
        bash.resize(50, 200)
        bash.wait_for("bash> ")
        bash.type("halvio ser\t")
        bash.wait_for("halvio serve ")
        bash.type("--p\t\t")
        bash.wait_for("--port")
        bash.wait_for("--profile")
        bash.type("\x15exit\n")
        self.assertEqual(bash.finish(), 0)
        # zsh looks in the folders of $fpath, which a person's ~/.zshrc adds the prefix's to.
        zsh = shells.Zsh(self.env, os.path.join(self.prefix, "share"))
        self.assertEqual(shells.words(zsh.complete("halvio ser")), ["serve"])
        self.assertIn(("--shard", "run shard K of N: every Nth row from the Kth"),
                      zsh.complete("halvio matrix --sh"))
        zsh.close()
        fish = Terminal("/usr/bin/fish", self.env, "--interactive")
        fish.resize(50, 200)
        fish.type("halvio ser\t")
        fish.wait_for("serve")
        self.assertIn(("serve", "the device live behind a page on 127.0.0.1"),
                      shells.fish(self.env, "halvio ser"))
        fish.type("\x15exit\n")
        self.assertEqual(fish.finish(), 0)

    def test_4_uninstall_takes_away_what_the_install_put_in_place(self):
        elsewhere = os.path.join(self.folder, "elsewhere")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", elsewhere], check=True,
                       capture_output=True, timeout=300)
        mine = write(os.path.join(elsewhere, "share"), "mine.txt", "not halvio's\n")
        result = subprocess.run([os.path.join(SOURCE, "run"), "uninstall", "--prefix", elsewhere],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        left = [os.path.relpath(os.path.join(root, name), elsewhere)
                for root, folders, files in os.walk(elsewhere) for name in files + folders]
        self.assertEqual(sorted(left), ["share", os.path.relpath(mine, elsewhere)])
        again = subprocess.run([os.path.join(SOURCE, "run"), "uninstall", elsewhere],
                               capture_output=True, text=True, timeout=120)
        self.assertEqual(again.returncode, 1)
        self.assertIn("halvio is not installed in " + elsewhere, again.stderr)


if __name__ == "__main__":
    BUILD = os.path.realpath(sys.argv.pop(1))
    SOURCE = os.path.realpath(sys.argv.pop(1))
    unittest.main()
