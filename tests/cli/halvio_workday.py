"""halvio for a day's work: the watch loop, the interactive shell's editing, suggestions, help for
every command, the tools' own formats, shell completion and the manual, and matrix shards. Run
as: python3 halvio_workday.py HALVIO MAN_PAGE Case.test"""

import atexit
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import shells
from terminal import Output, Terminal

HALVIO = MAN_PAGE = None
PANE = "settings open prefs:root=Halvio%20Pro\n"


def run(*args, stdin="", env=None):
    return subprocess.run([HALVIO, *args], input=stdin, capture_output=True, text=True,
                          timeout=120, env=env)


def write(folder, name, text):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    return path


def section(text, title):
    """The lines of a section of halvio help, from the one after its title to a blank line."""
    lines = text[text.index(title):].splitlines()[1:]
    return lines[:lines.index("")] if "" in lines else lines


def commands():
    """The script's commands, as halvio help lists them: by group, the names after the group's
    title."""
    listed = section(run("help").stdout, "Commands of a script")
    return sorted({name for line in listed for name in line[14:].split()})


def subcommands():
    """The command line's subcommands, as halvio help lists them."""
    return [line.split()[0] for line in section(run("help").stdout, "Subcommands:")]


def options_of(name):
    """Each option halvio help NAME lists, by its names, with what it means as written there
    (its default aside); halvio's own for no name."""
    text = run("help", *([name] if name else [])).stdout
    listed = section(text, "Options:") if not name else text.split("\n\n")[2].splitlines()
    options, names = {}, None
    for line in listed:
        if line.startswith("  -"):
            head, _, meaning = line[2:].partition("  ")
            names = [word.rstrip(",") for word in head.split() if word.startswith("-")]
            for one in names:
                options[one] = meaning.strip()
        elif line.startswith(" " * 26) and names:
            for one in names:
                options[one] = (options[one] + " " + line.strip()).strip()
        else:
            names = None
    return {option: re.sub(r" \(default [^)]*\)$", "", meaning)
            for option, meaning in options.items()}


class InteractiveTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.env = {**os.environ, "TERM": "dumb", "TMPDIR": self.folder,
                    "XDG_STATE_HOME": os.path.join(self.folder, "state")}
        self.env.pop("NO_COLOR", None)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_ctrl_c_clears_the_line_and_the_session_goes_on(self):
        terminal = Terminal(HALVIO, self.env)
        terminal.prompt()
        terminal.type("boot\n")
        terminal.prompt()
        terminal.type("expect brightness == 0.9")
        terminal.type("\x03")
        terminal.wait_for("^C")
        terminal.prompt()
        # The abandoned line was not run: this is the first expectation, and it holds.
        terminal.type("expect brightness == 0.5\n")
        terminal.wait_for("ok")
        terminal.prompt()
        terminal.type("\x04")
        self.assertEqual(terminal.finish(), 0)
        self.assertNotIn(b"the state has", terminal.seen)
        self.assertEqual(sorted(os.listdir(self.folder)), ["state"])

    def test_tab_completes_commands_sub_verbs_rows_and_choices(self):
        terminal = Terminal(HALVIO, self.env)
        terminal.prompt()
        terminal.type("bo\t")
        terminal.wait_for("boot ")
        terminal.type("\n")
        terminal.prompt()
        terminal.type(PANE)
        terminal.prompt()
        terminal.type("settings s\t")
        terminal.wait_for("settings set ")
        terminal.type("\"Step L\t")
        terminal.wait_for("\"Step Listeners\" ")
        terminal.type("\t")
        terminal.wait_for("\"Step Listeners\" o")
        terminal.type("\t")
        terminal.wait_for("on  off")
        terminal.type("\x03")
        terminal.prompt()
        # A closed set shown whole when Tab cannot choose.
        terminal.type("settings set \"Notification Mode\" \t")
        terminal.wait_for("None  Banner  Alert")
        terminal.type("\x03")
        terminal.prompt()
        terminal.type("activator send com.tovalde.brightnesslistener.u\t")
        terminal.wait_for("com.tovalde.brightnesslistener.up ")
        terminal.type("\n")
        terminal.wait_for("handled")
        terminal.prompt()
        terminal.type("expect settings.pla\t")
        terminal.wait_for("settings.place ")
        terminal.type("\x03")
        terminal.prompt()
        terminal.type("plist print /var/mobile/Library/Pref\t")
        terminal.wait_for("/var/mobile/Library/Preferences/")
        terminal.type("\x03")
        terminal.prompt()
        terminal.type("\x04")
        self.assertEqual(terminal.finish(), 0)

    def test_tab_completes_the_tweak_s_keys_their_types_and_its_notifications(self):
        terminal = Terminal(HALVIO, self.env)
        terminal.prompt()
        terminal.type("defaults write com.tovalde.halviopro lumaS\t")
        terminal.wait_for("lumaStep ")
        terminal.type("\t")
        terminal.wait_for("lumaStep -bool ")
        terminal.type("\x03")
        terminal.prompt()
        terminal.type("notify post com.tovalde.halviopro.p\t")
        terminal.wait_for("com.tovalde.halviopro.preferencechanged ")
        terminal.type("\x03")
        terminal.prompt()
        terminal.type("\x04")
        self.assertEqual(terminal.finish(), 0)

    def test_history_is_kept_between_sessions(self):
        first = Terminal(HALVIO, self.env)
        first.prompt()
        first.type("say remembered\n")
        first.prompt()
        first.type("\x04")
        self.assertEqual(first.finish(), 0)
        history = os.path.join(self.folder, "state", "halvio", "history")
        with open(history) as f:
            self.assertIn("remembered", f.read())
        second = Terminal(HALVIO, self.env)
        second.prompt()
        second.type("\x1b[A\n")
        second.wait_for("say remembered")
        second.wait_for("\nremembered")
        second.prompt()
        second.type("\x04")
        self.assertEqual(second.finish(), 0)

    def test_a_link_at_the_history_is_refused_not_written_through(self):
        victim = os.path.join(self.folder, "victim")
        with open(victim, "w") as f:
            f.write("a host file's own bytes\n")
        os.makedirs(os.path.join(self.folder, "state", "halvio"))
        history = os.path.join(self.folder, "state", "halvio", "history")
        os.symlink(victim, history)
        terminal = Terminal(HALVIO, self.env)
        terminal.prompt()
        terminal.type("say typed\n")
        terminal.wait_for("the history is not kept in " + history + ": a symbolic link stands")
        terminal.prompt()
        terminal.type("\x04")
        self.assertEqual(terminal.finish(), 0)
        with open(victim) as f:
            self.assertEqual(f.read(), "a host file's own bytes\n")

    def test_ok_and_failures_in_colour_unless_no_color(self):
        for env, coloured in ((self.env, True), ({**self.env, "NO_COLOR": "1"}, False)):
            with self.subTest(coloured=coloured):
                terminal = Terminal(HALVIO, env)
                terminal.prompt()
                terminal.type("boot\n")
                terminal.prompt()
                terminal.type("expect brightness == 0.5\n")
                terminal.wait_for("ok")
                terminal.prompt()
                terminal.type("expect brightness == 0.9\n")
                terminal.wait_for("the state has 0.5")
                terminal.prompt()
                terminal.type("\x04")
                self.assertEqual(terminal.finish(), 0)
                self.assertEqual(b"\x1b[32mok\x1b[0m" in terminal.seen, coloured)
                self.assertEqual(b"\x1b[31mhalvio:3:" in terminal.seen, coloured)


    def test_a_script_run_at_a_terminal_is_in_colour_too(self):
        script = write(self.folder, "c.halvio", "boot\nexpect brightness == 0.5\n"
                       "expect brightness == 1\n")
        for env, coloured in ((self.env, True), ({**self.env, "NO_COLOR": "1"}, False)):
            with self.subTest(coloured=coloured):
                terminal = Terminal(HALVIO, env, "run", script)
                terminal.wait_for("the state has 0.5")
                self.assertEqual(terminal.finish(), 1)
                self.assertEqual(b"\x1b[32mok\x1b[0m" in terminal.seen, coloured)
                self.assertEqual(b"\x1b[31m" + script.encode() in terminal.seen, coloured)


class SuggestionsTest(unittest.TestCase):
    def test_a_wrong_name_is_answered_with_the_nearest_or_the_whole_closed_set(self):
        cases = [
            ("bot\n", "unknown command 'bot'; did you mean 'boot'?"),
            ("help wiat\n", "unknown command 'wiat'; did you mean 'wait'?"),
            ("touch sideways\n", "'sideways' is not one of down, move, up or cancel"),
            ("switch stat\n", "did you mean 'state'?"),
            ("device idoim=pad\n", "unknown device key 'idoim'; did you mean 'idiom'?"),
            ("defaults write com.tovalde.halviopro Increment -float 0.1\n"
             "defaults read com.tovalde.halviopro Incremnt\n", "does not exist; did you mean "
             "'Increment'?"),
            ("boot\nactivator send com.tovalde.brightnesslistener.upp\n",
             "did you mean 'com.tovalde.brightnesslistener.up'?"),
            ("boot\n" + PANE + 'settings set "Step Listner" on\n',
             "the pane has no row Step Listner; did you mean 'Step Listeners'?"),
            ("boot\n" + PANE + 'settings set "Notification Mode" Loud\n',
             "Notification Mode offers no choice Loud; the choices: None, Banner or Alert"),
        ]
        for script, said in cases:
            with self.subTest(script=script):
                result = run("run", "-", stdin=script)
                # A default that is not there is the one answer that fails with 1, as the tool's.
                self.assertEqual(result.returncode, 1 if "defaults read" in script else 2)
                self.assertIn(said, result.stderr)

    def test_a_write_of_a_key_nothing_reads_is_written_and_warned_of(self):
        script = ("defaults write com.tovalde.halviopro lumastep -bool true\n"
                  "defaults read com.tovalde.halviopro lumastep\n"
                  "defaults write com.tovalde.halviopro lumaStep -bool true\n"
                  "defaults write com.example.other lumastep -bool true\n")
        result = run("run", "--quiet", "-", stdin=script)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "1\n")
        warning = ("warning: wrote the key 'lumastep', which nothing reads in "
                   "com.tovalde.halviopro; did you mean 'lumaStep'?")
        self.assertEqual(result.stderr, "stdin:1: " + warning + "\n")
        result = run("--json", "run", "-", stdin=script)
        lines = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual(lines[0]["warning"], warning.removeprefix("warning: "))
        self.assertEqual([line for line in lines if "warning" in line], lines[:1])

    def test_a_wrong_subcommand_is_answered_with_the_nearest(self):
        result = run("rnu", "a.halvio")
        self.assertEqual(result.returncode, 2)
        self.assertIn("no subcommand 'rnu'; did you mean 'run'?", result.stderr)
        self.assertIn("usage: halvio", result.stderr)
        for args, said in ((["run", "-q", "a.halvio"], "no option '-q' for run; did you mean --quiet?"),
                           (["--jsn", "run"], "no option '--jsn'; did you mean '--json'?"),
                           (["matrix", "a", "--shrad", "1/2"],
                            "no option '--shrad' for matrix; did you mean '--shard'?")):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(said, result.stderr)
        result = run("help", "mtarix")
        self.assertEqual(result.returncode, 2)
        self.assertIn("did you mean 'matrix'?", result.stderr)

    def test_a_bad_option_is_answered_with_its_subcommand_s_own_usage(self):
        for name in subcommands():
            with self.subTest(name=name):
                result = run(name, "--quite")
                self.assertEqual(result.returncode, 2)
                usage = run("help", name).stdout.split("\n\n")[0]
                self.assertIn("\n" + usage + "\n", result.stderr)
                self.assertEqual(result.stderr.count("usage:"), 1, result.stderr)
        result = run("run", "--quite", "a.halvio")
        self.assertIn("no option '--quite' for run; did you mean '--quiet'?", result.stderr)


class HelpTest(unittest.TestCase):
    def test_help_answers_for_every_subcommand_and_every_command(self):
        for name in subcommands():
            with self.subTest(name=name):
                result = run("help", name)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith("usage: halvio " + name), result.stdout)
                self.assertEqual(result.stdout.count("usage:"), 1, result.stdout)
                self.assertEqual(run(name, "--help").stdout, result.stdout)
                # Every option in its own words, and examples of the subcommand.
                meanings = options_of(name)
                self.assertTrue(all(meanings.values()), meanings)
                self.assertFalse([m for m in meanings.values() if "as above" in m], meanings)
                examples = result.stdout[result.stdout.index("\nExamples:\n"):]
                self.assertRegex(examples, r"\n  (halvio|man|\./run) ")
                for line in result.stdout.splitlines():
                    self.assertLessEqual(len(line), 100, line)
        for name in commands():
            with self.subTest(name=name):
                result = run("help", name)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("  " + name, result.stdout)
        self.assertIn("--shard", run("help", "matrix").stdout)


class ConventionsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_defaults_read_prints_as_the_defaults_tool_does_and_json_under_json(self):
        script = ("defaults write com.tovalde.halviopro HVDisable-com.example.game -bool true\n"
                  "defaults write com.tovalde.halviopro Increment -float 0.25\n"
                  "defaults write com.tovalde.halviopro name \"two words\"\n"
                  "defaults write com.tovalde.halviopro list -array a -int 2\n"
                  "defaults read com.tovalde.halviopro\n"
                  "defaults read com.tovalde.halviopro name\n")
        result = run("run", "--quiet", "-", stdin=script)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "{\n"
                                        "    \"HVDisable-com.example.game\" = 1;\n"
                                        "    Increment = 0.25;\n"
                                        "    list =     (\n"
                                        "        a,\n"
                                        "        2\n"
                                        "    );\n"
                                        "    name = \"two words\";\n"
                                        "}\n"
                                        "two words\n")
        result = run("--json", "run", "-", stdin=script)
        lines = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual(lines[4]["answer"], {"HVDisable-com.example.game": True,
                                              "Increment": 0.25, "list": ["a", 2],
                                              "name": "two words"})

    def test_one_vocabulary_of_yes_no_and_names(self):
        result = run("run", "--quiet", "-", stdin="device locked=true idiom=Pad twitter=On\n"
                     "boot\nexpect locked == true\nexpect idiom == pad\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        result = run("run", "--quiet", "--device", "banner5=0", "-",
                     stdin="boot\n" + PANE + "settings set lumaStep TRUE\n"
                     "expect settingsFile.lumaStep == true\n")
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_run_dash_echoes_as_a_named_script_does(self):
        path = write(self.folder, "a.halvio", "boot\nexpect brightness == 0.5\n")
        with open(path) as f:
            from_input = run("run", "-", stdin=f.read())
        named = run("run", path)
        self.assertEqual(from_input.stdout, named.stdout)
        self.assertEqual(from_input.stdout, "$ boot\n$ expect brightness == 0.5\nok\n")

    def test_every_json_line_of_a_many_script_run_names_its_script(self):
        first = write(self.folder, "a.halvio", "boot\nsay a\n")
        second = write(self.folder, "b.halvio", "boot\nexpect brightness == 1\n")
        result = run("--json", "run", first, second)
        self.assertEqual(result.returncode, 1)
        lines = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual([line["script"] for line in lines], [first, first, second, second])
        self.assertEqual(lines[-1]["exit"], 1)

    def test_errors_name_their_reason(self):
        script = write(self.folder, "a.halvio", "say a\n")
        axes = ["--releases", "9.0", "--idioms", "phone"]
        # A missing folder is made; a folder that cannot be is refused with the system's reason.
        made = os.path.join(self.folder, "out dir", "j.xml")
        self.assertEqual(run("matrix", script, *axes, "--junit", made).returncode, 0)
        self.assertTrue(os.path.isfile(made))
        blocked = os.path.join(script, "j.xml")
        result = run("matrix", script, *axes, "--junit", blocked)
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot make the folder " + script + " of --junit " + blocked +
                      ": Not a directory", result.stderr)


class CompletionTest(unittest.TestCase):
    """Each shell's completion as the shell itself gives it, loaded from a share/ folder laid out
    as an install lays it out."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        scripts = {shell: run("completion", shell).stdout for shell in ("bash", "zsh", "fish")}
        share = shells.layout(os.path.join(cls.folder, "share"), scripts)
        home = os.path.join(cls.folder, "home")
        os.makedirs(home)
        cls.env = shells.environment(home, share, os.path.dirname(HALVIO))
        cls.zsh = shells.Zsh(cls.env, share)

    @classmethod
    def tearDownClass(cls):
        cls.zsh.close()
        shutil.rmtree(cls.folder)

    def offered(self, line):
        """What each shell offers for the line: bash's words, zsh's and fish's with their
        descriptions."""
        return {"bash": [(word, None) for word in shells.bash(self.env, line)],
                "zsh": self.zsh.complete(line), "fish": shells.fish(self.env, line)}

    def test_every_subcommand_s_options_in_every_shell_described_as_help_describes_them(self):
        names = subcommands()
        self.assertIn("watch", names)
        for name in [""] + names:
            listed = options_of(name)
            self.assertIn("--help", listed)
            line = f"halvio {name} --" if name else "halvio --"
            for shell, offered in self.offered(line).items():
                with self.subTest(shell=shell, subcommand=name):
                    given = dict(offered)
                    # Every long option help lists, and nothing else: none kept out of sight
                    # (the explorer's, which halvio gives its own workers).
                    self.assertEqual(set(given), {o for o in listed if o.startswith("--")})
                    self.assertFalse({"--worker", "--workers", "--stop"} & set(given))
                    for option, meaning in given.items():
                        if meaning is not None:
                            self.assertEqual(meaning, listed[option], option)

    def test_values_of_options_and_positionals_in_every_shell(self):
        cases = [
            ("halvio ma", {"matrix", "man"}),
            ("halvio matrix --releases ", {"5.0", "9.3", "13.0", "all"}),
            ("halvio explore --releases 8.2,9", {"8.2,9.0", "8.2,9.1", "8.2,9.2", "8.2,9.3"}),
            ("halvio matrix --idioms ", {"phone", "pad", "all"}),
            ("halvio matrix --shard ", {"1/2", "2/2", "1/3", "2/3", "3/3"}),
            ("halvio matrix --traces ", {"all", "failed", "none"}),
            ("halvio completion ", {"bash", "zsh", "fish"}),
            ("halvio help wa", {"wait", "watch"}),
            ("halvio run --device i", {"ios=", "idiom="}),
            ("halvio --request-timeout 5 ser", {"serve"}),
        ]
        for line, expected in cases:
            for shell, offered in self.offered(line).items():
                with self.subTest(shell=shell, line=line):
                    words = {word for word, _ in offered}
                    # zsh completes the item of a list being typed, not the whole list.
                    wanted = {word.split(",")[-1] for word in expected} if shell == "zsh" \
                        else expected
                    self.assertLessEqual(wanted, words)
                    self.assertFalse({word for word in words if word.startswith("-")})
                    if line.endswith(("wa", "ma", "ser", "completion ")):
                        self.assertEqual(words, wanted)

    def test_every_shell_s_script_knows_every_subcommand_and_command(self):
        names = subcommands() + commands()
        for shell in ("bash", "zsh", "fish"):
            with self.subTest(shell=shell):
                result = run("completion", shell)
                self.assertEqual(result.returncode, 0, result.stderr)
                for name in names:
                    self.assertRegex(result.stdout, r"[ '(|]" + re.escape(name) + r"[ ')|:]",
                                     name)
                checked = subprocess.run([shell, "-n"], input=result.stdout, text=True,
                                         capture_output=True, timeout=60)
                self.assertEqual(checked.returncode, 0, checked.stderr)
        self.assertEqual(run("completion", "tcsh").returncode, 2)

    def test_the_manual_built_beside_halvio_describes_every_subcommand_and_command(self):
        with open(MAN_PAGE) as f:
            page = f.read()
        self.assertTrue(page.startswith(".TH HALVIO 1"))
        synopsis = page[page.index(".SH SYNOPSIS"):page.index(".SH DESCRIPTION")]
        examples = page[page.index(".SH EXAMPLES"):]
        for name in subcommands():
            roff = name.replace("-", "\\-")
            self.assertIn(".SS halvio " + roff, page)
            self.assertIn("\\fBhalvio " + roff + "\\fR ", synopsis)
            self.assertIn("\\fBhalvio " + roff, examples)
        for name in commands():
            self.assertIn("\\fB" + name, page)
        self.assertEqual(run("man").stdout, page)


class ShardTest(unittest.TestCase):
    def test_the_shards_together_run_each_combination_exactly_once(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        script = write(folder, "m.halvio", "boot\nexpect booted == true\n")
        axes = ["--releases", "8.0-9.3", "--idioms", "phone,pad"]
        whole = run("--json", "matrix", script, *axes)
        self.assertEqual(whole.returncode, 0, whole.stderr)
        every = sorted((row["release"], row["idiom"]) for row in map(json.loads,
                                                                      whole.stdout.splitlines()))
        seen = []
        for k in (1, 2, 3):
            junit = os.path.join(folder, f"shard-{k}.xml")
            result = run("--json", "matrix", script, *axes, "--shard", f"{k}/3", "--junit", junit)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn(f"shard {k}/3 of m.halvio", result.stderr)
            rows = [(row["release"], row["idiom"]) for row in map(json.loads,
                                                                   result.stdout.splitlines())]
            cases = ElementTree.parse(junit).getroot().iter("testcase")
            self.assertEqual(len(list(cases)), len(rows))
            seen += rows
        self.assertEqual(sorted(seen), every)
        self.assertEqual(len(set(seen)), len(seen))
        for bad in ("0/3", "4/3", "1/0", "x", "1.5/3"):
            with self.subTest(shard=bad):
                result = run("matrix", script, "--shard", bad)
                self.assertEqual(result.returncode, 2)
                self.assertIn("--shard takes K/N", result.stderr)


class WatchTest(unittest.TestCase):
    """A watch on a copy: a small CMake project stands for the project and its build, with
    scripts in tests/scripts; its build waits for a go-ahead from the test, so that changes can
    be made while a build runs."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.source = os.path.join(self.folder, "src")
        self.go = os.path.join(self.folder, "go")
        write(self.source, "CMakeLists.txt", f"""\
cmake_minimum_required(VERSION 3.16)
project(watched NONE)
add_custom_target(halvio COMMAND sh ${{CMAKE_SOURCE_DIR}}/wait-for-go.sh)
""")
        # Each build waits for the test's go-ahead, a minute at most, and takes it; none is
        # needed where the file says so.
        write(self.source, "wait-for-go.sh", f"""\
i=0
while [ ! -e '{self.go}' ] && [ ! -e '{self.go}-always' ] && [ $i -lt 1200 ]; do
  sleep 0.05; i=$((i + 1))
done
rm -f '{self.go}'
""")
        write(self.source, "tweak/Tweak.cpp", "int x;\n")
        self.build = os.path.join(self.folder, "build")
        subprocess.run(["cmake", "-G", "Ninja", "-S", self.source, "-B", self.build], check=True,
                       capture_output=True, timeout=120)
        self.save("a.halvio", "expect brightness == 0.5")
        self.save("b.halvio", "expect brightness == 0.5")

    def save(self, name, expectation, through_temporary=False):
        """A script saved as an editor saves it: in place, or (sed -i, many editors) written
        to a temporary file beside it that then takes its name."""
        folder = os.path.join(self.source, "tests", "scripts")
        os.makedirs(folder, exist_ok=True)
        if not through_temporary:
            return write(folder, name, "boot\n" + expectation + "\n")
        temporary = write(folder, "sedX4fQz1", "boot\n" + expectation + "\n")
        os.rename(temporary, os.path.join(folder, name))

    def let_build(self):
        open(self.go, "w").close()

    def builds_at_once(self):
        open(self.go + "-always", "w").close()

    def watch(self):
        watch = subprocess.Popen([HALVIO, "watch", "--build-dir", self.build],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.addCleanup(lambda: watch.poll() is None and watch.kill())
        self.addCleanup(watch.stdout.close)
        return watch, Output(watch.stdout.fileno())

    def test_a_changed_script_reruns_alone_and_changes_during_a_build_make_one_round(self):
        watch, output = self.watch()
        output.wait_for("building")
        self.let_build()
        output.wait_for("pass  tests/scripts/a.halvio")
        output.wait_for("pass  tests/scripts/b.halvio")
        output.wait_for("2 scripts: 2 pass, 0 fail")
        # A script saved through a temporary file: named by its own name, rerun alone, with no
        # build.
        self.save("a.halvio", "expect brightness == 0.9", through_temporary=True)
        output.wait_for("changed: tests/scripts/a.halvio\n")
        output.wait_for("FAIL  tests/scripts/a.halvio:2: expect brightness == 0.9: the state has "
                        "0.5")
        output.wait_for("1 script: 0 pass, 1 fail")
        self.assertEqual(output.count("building"), 1)
        # A deliverable's source, saved through a temporary file: a build and every script.
        # While this build runs, the script is saved twice and the source once; the scripts run
        # after the build, as they stand.
        os.rename(write(self.source, "tweak/sedX4fQz1", "int y;\n"),
                  os.path.join(self.source, "tweak", "Tweak.cpp"))
        output.wait_for("changed: tweak/Tweak.cpp\n")
        output.wait_for("building")
        self.save("a.halvio", "expect brightness == 0.8")
        self.save("a.halvio", "expect brightness == 0.7")
        write(self.source, "tweak/Tweak.cpp", "int z;\n")
        self.let_build()
        output.wait_for("FAIL  tests/scripts/a.halvio:2: expect brightness == 0.7: the state has "
                        "0.5")
        output.wait_for("2 scripts: 1 pass, 1 fail")
        # The three changes make one more round.
        output.wait_for("building")
        self.let_build()
        output.wait_for("FAIL  tests/scripts/a.halvio:2: expect brightness == 0.7")
        output.wait_for("2 scripts: 1 pass, 1 fail")
        # No fourth round follows; after the first, passes are only counted.
        output.read_more(1.0)
        self.assertEqual(output.count("building"), 3)
        self.assertEqual(output.count("pass  tests/scripts/b.halvio"), 1)
        self.assertNotIn(b"sedX4fQz1", output.seen)
        watch.send_signal(signal.SIGINT)
        self.assertEqual(watch.wait(timeout=60), 0)

    def test_keys_at_a_terminal(self):
        self.builds_at_once()
        terminal = Terminal(HALVIO, {**os.environ, "TERM": "dumb"}, "watch", "--build-dir",
                            self.build)
        ready = "2 scripts: 2 pass, 0 fail"
        terminal.wait_for(ready)
        terminal.wait_for("; Enter reruns all, f the failed, q quits, h the keys")
        self.assertTrue(terminal.editing())
        terminal.type("h")
        terminal.wait_for("keys: Enter reruns every script, f the failed ones, q quits")
        terminal.type("f")
        terminal.wait_for("no script failed; Enter reruns them all")
        terminal.type("\r")
        terminal.wait_for("building")
        terminal.wait_for(ready)
        self.assertEqual(terminal.count("building"), 2)
        self.save("b.halvio", "expect brightness == 0.1")
        terminal.wait_for("FAIL  tests/scripts/b.halvio:2")
        terminal.wait_for("1 script: 0 pass, 1 fail")
        self.save("b.halvio", "expect brightness == 0.5")
        # f reruns the failed one: it passes now, counted, not printed.
        terminal.wait_for("1 script: 1 pass, 0 fail")
        self.save("a.halvio", "expect brightness == 0.2")
        terminal.wait_for("FAIL  tests/scripts/a.halvio:2")
        terminal.type("f")
        terminal.wait_for("building")
        terminal.wait_for("FAIL  tests/scripts/a.halvio:2")
        terminal.wait_for("1 script: 0 pass, 1 fail")
        terminal.type("q")
        terminal.wait_for("halvio watch: ended")
        # The terminal is given back as it was: lines, echoed.
        self.assertFalse(terminal.editing())
        self.assertEqual(terminal.finish(), 0)

    def test_a_watched_folder_removed_and_made_again_is_watched_again(self):
        self.builds_at_once()
        watch, output = self.watch()
        output.wait_for("2 scripts: 2 pass, 0 fail")
        # A branch switch takes folders away and makes them again: the scripts' folder goes with
        # the one it is in, the tweak's alone.
        scripts = os.path.join(self.source, "tests", "scripts")
        os.rename(os.path.dirname(scripts), os.path.join(self.folder, "tests-old"))
        self.save("a.halvio", "expect brightness == 0.3")
        self.save("b.halvio", "expect brightness == 0.5")
        output.wait_for("changed: tests/scripts")
        output.wait_for("FAIL  tests/scripts/a.halvio:2: expect brightness == 0.3")
        output.wait_for("2 scripts: 1 pass, 1 fail")
        os.rename(os.path.join(self.source, "tweak"), os.path.join(self.folder, "tweak-old"))
        write(self.source, "tweak/Tweak.cpp", "int w;\n")
        output.wait_for("changed: tweak")
        output.wait_for("2 scripts: 1 pass, 1 fail")
        # Still watched after coming back.
        self.save("a.halvio", "expect brightness == 0.5")
        output.wait_for("changed: tests/scripts/a.halvio")
        output.wait_for("1 script: 1 pass, 0 fail")
        write(self.source, "tweak/Tweak.cpp", "int v;\n")
        output.wait_for("changed: tweak/Tweak.cpp")
        # A source in the folder that came back builds: the round says so after the change.
        output.wait_for("building")
        self.assertEqual(output.count("building"), 4)
        # A folder that stays away ends the watch.
        shutil.rmtree(scripts)
        output.wait_for("halvio watch: tests/scripts went away and did not come back")
        self.assertEqual(watch.wait(timeout=60), 1)

    def test_a_failed_build_runs_no_script(self):
        broken = os.path.join(self.folder, "broken")
        os.makedirs(broken)
        write(broken, "CMakeLists.txt", "cmake_minimum_required(VERSION 3.16)\nproject(b NONE)\n"
              "add_custom_target(halvio COMMAND false)\n")
        build = os.path.join(self.folder, "broken-build")
        subprocess.run(["cmake", "-G", "Ninja", "-S", broken, "-B", build], check=True,
                       capture_output=True, timeout=120)
        script = os.path.join(self.source, "tests", "scripts", "a.halvio")
        watch = subprocess.Popen([HALVIO, "watch", "--build-dir", build, script],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.addCleanup(lambda: watch.poll() is None and watch.kill())
        output = Output(watch.stdout.fileno())
        output.wait_for("build failed")
        self.assertNotIn(b"a.halvio (", output.seen)
        watch.send_signal(signal.SIGINT)
        self.assertEqual(watch.wait(timeout=60), 0)
        watch.stdout.close()

    def test_no_build_folder_is_an_error(self):
        script = os.path.join(self.source, "tests", "scripts", "a.halvio")
        result = run("watch", "--build-dir", self.folder, script)
        self.assertEqual(result.returncode, 2)
        self.assertIn("no CMake build folder at " + self.folder, result.stderr)


if __name__ == "__main__":
    HALVIO = sys.argv.pop(1)
    MAN_PAGE = sys.argv.pop(1)
    # Each test works in a folder of its own, where the matrix writes its results folder.
    work = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, work, True)
    os.chdir(work)
    unittest.main()
