"""halvio's completion in the real shells, loaded from a share/ folder as an install lays it out
(bash-completion/completions/halvio, zsh/site-functions/_halvio,
fish/vendor_completions.d/halvio.fish): bash through bash-completion's own loader, zsh through
compinit at a pseudo-terminal, fish through its own completion engine. Each answer is what the
shell offers for the line, the word being typed last."""

import os
import re
import subprocess
import tempfile
import time

from terminal import Terminal

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def layout(share, scripts):
    """A share/ folder holding the scripts (bash, zsh and fish text) where an install puts them."""
    for shell, place in (("bash", "bash-completion/completions/halvio"),
                         ("zsh", "zsh/site-functions/_halvio"),
                         ("fish", "fish/vendor_completions.d/halvio.fish")):
        path = os.path.join(share, place)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(scripts[shell])
    return share


def environment(home, share, bin_folder=None):
    """A person's environment with its own home, the share folder among the data folders and
    halvio's folder first on the PATH."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("XDG_", "BASH_COMPLETION", "fish_", "ZDOTDIR"))}
    env.update(HOME=home, XDG_DATA_DIRS=f"{share}:/usr/local/share:/usr/share",
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), TERM="xterm")
    if bin_folder:
        env["PATH"] = bin_folder + ":" + env["PATH"]
    return env


def bash(env, line):
    """The words bash's completion of halvio gives for the line, loaded by bash-completion."""
    program = f"""
source {BASH_COMPLETION}
__load_completion halvio || exit 3
read -ra COMP_WORDS <<< "$LINE"
[[ $LINE == *' ' ]] && COMP_WORDS+=('')
COMP_CWORD=$((${{#COMP_WORDS[@]}} - 1)) COMP_LINE=$LINE COMP_POINT=${{#LINE}}
function=$(complete -p halvio | sed -n 's/.* -F \\([^ ]*\\).*/\\1/p')
"$function" halvio "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}" 2>/dev/null
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", program],
                            env={**env, "LINE": line}, capture_output=True, text=True,
                            timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"bash could not complete {line!r}: {result.stderr}")
    return [word for word in result.stdout.split("\n") if word]


def fish(env, line):
    """(word, description) pairs fish's completion of halvio gives for the line."""
    result = subprocess.run(["fish", "-c", "complete -C $argv[1]", line], env=env,
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"fish could not complete {line!r}: {result.stderr}")
    return [tuple((entry + "\t").split("\t")[:2]) for entry in result.stdout.splitlines()]


class Zsh:
    """An interactive zsh at a pseudo-terminal, with compinit finding halvio's completion in
    the share folder. Tab runs zsh's own completion; every word it would offer, with the
    description it shows, is also written to a file, so that nothing is read off the screen."""

    def __init__(self, env, share):
        self.folder = tempfile.mkdtemp()
        self.offered = os.path.join(self.folder, "offered")
        with open(os.path.join(self.folder, ".zshrc"), "w") as rc:
            rc.write(f"""
fpath=({share}/zsh/site-functions $fpath)
autoload -U compinit && compinit -u -D
# One word a line with its description, names that share one not grouped.
zstyle ':completion:*' list-grouped false
compadd() {{
    local -a hits matches displays
    builtin compadd -O hits "$@"
    local d=${{@[(i)-d]}} a=${{@[(i)-a]}} hit
    (( d < $# )) && displays=("${{(@P)${{@[d+1]}}}}")
    (( a < $# )) && matches=("${{(@P)${{@[a+1]}}}}")
    for hit in $hits; do
        print -r -- "$hit"$'\\t'"${{displays[${{matches[(ie)$hit]}}]}}" >> {self.offered}
    done
    builtin compadd "$@"
}}
# A key after Tab: its widget runs once the completion is done.
_offered() {{ print -r -- '<offered>' >> {self.offered} }}
zle -N _offered
bindkey -e
bindkey '^X^O' _offered
LISTMAX=100000
PS1='zsh> '
""")
        self.terminal = Terminal("/usr/bin/zsh", {**env, "ZDOTDIR": self.folder}, "-i")
        self.terminal.resize(200, 400)
        self.terminal.wait_for("zsh> ")

    def complete(self, line):
        """(word, description) pairs offered for the line."""
        if os.path.exists(self.offered):
            os.remove(self.offered)
        self.terminal.type(line + "\t\x18\x0f")
        deadline = time.monotonic() + 30
        while not self._done() and time.monotonic() < deadline:
            self.terminal.read_more(0.05)
        # The line is killed whole, ready for the next (keys are taken in turn).
        self.terminal.type("\x15")
        if not self._done():
            raise AssertionError(f"zsh offered nothing for {line!r}")
        # A word may be offered more than once on zsh's way (in a group, then described).
        offered = {}
        with open(self.offered) as f:
            for entry in f.read().splitlines():
                if entry != "<offered>":
                    word, display = entry.split("\t", 1)
                    offered[word] = offered.get(word) or described(display)
        return list(offered.items())

    def _done(self):
        if not os.path.exists(self.offered):
            return False
        with open(self.offered) as f:
            return "<offered>" in f.read()

    def close(self):
        self.terminal.type("exit\n")
        self.terminal.finish()
        subprocess.run(["rm", "-rf", self.folder], check=True)


def described(display):
    """The description in zsh's display of a word: what follows its ' -- '."""
    return display.split(" -- ", 1)[1].strip() if " -- " in display else ""


def words(pairs):
    return [word for word, _ in pairs]


def plain(screen):
    """A terminal's output without its control sequences and carriage returns."""
    text = re.sub(r"\x1b\[[0-9;?>=]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(\x07|\x1b\\)|\x1b[()][0-9A-B]"
                  r"|\x1b[=>78]", "", screen)
    return text.replace("\r", "")
