#!/usr/bin/env python3
"""Runs the scripting recipes of docs/guide.md exactly as printed, one after the other in one folder.

  guide_recipes.py GUIDE BIN_DIR TITRATION NO_METHOD_1

The folder holds mydata.dat and runs/g01.dat to runs/g03.dat: g01 is a titration where Method 1 keeps no
candidate (so a recipe that takes the measured points from Method 1's rows plots none), g02 and g03 the
example. The shell blocks run under bash with orvalen-fit first on the PATH, the Python blocks in this
interpreter (Debian's, with pandas and matplotlib); each must succeed. After the plotting recipe, its
measured points must be every pair of runs/g01.dat.
"""
import contextlib
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

FIRST = "**One titration, more candidates, a fixed seed:**"


def recipes(guide):
    text = open(guide, encoding="utf-8").read()
    start = text.index(FIRST)
    end = text.index("\n## ", start)
    return re.findall(r"^```(\w*)\n(.*?)^```$", text[start:end], re.S | re.M)


def pairs_of(path):
    return int(open(path).read().split()[1])


def main():
    guide, bin_dir, titration, no_method_1 = sys.argv[1:5]
    os.environ["PATH"] = bin_dir + os.pathsep + os.environ["PATH"]
    os.environ["MPLBACKEND"] = "Agg"
    blocks = recipes(guide)
    if len(blocks) < 5:
        sys.exit("guide_recipes: found %d recipes, expected at least 5" % len(blocks))
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "runs"))
        shutil.copy(titration, os.path.join(folder, "mydata.dat"))
        shutil.copy(no_method_1, os.path.join(folder, "runs", "g01.dat"))
        for name in ("g02.dat", "g03.dat"):
            shutil.copy(titration, os.path.join(folder, "runs", name))
        os.chdir(folder)
        for language, code in blocks:
            print("--- recipe (%s):\n%s" % (language or "shell", code), flush=True)
            if language == "":
                subprocess.run(["bash", "-euo", "pipefail", "-c", code], check=True)
                continue
            if language != "python":
                sys.exit("guide_recipes: a recipe in %s, which this test cannot run" % language)
            space = {}
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                exec(compile(code, "recipe", "exec"), space)
            print(out.getvalue(), flush=True)
            if "savefig" in code:
                measured = len(space["data"])
                expected = pairs_of("runs/g01.dat")
                if measured != expected or not os.path.getsize("scatchard.png"):
                    sys.exit("guide_recipes: the plot holds %d measured points of runs/g01.dat's %d"
                             % (measured, expected))
    print("guide_recipes: %d recipes ran" % len(blocks))


if __name__ == "__main__":
    main()
