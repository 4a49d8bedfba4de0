#!/usr/bin/env python3
"""The stored outputs of a corpus of runs: every file orvalen-fit writes, compared byte for byte.

The corpus is the bundled example, the two reference titrations and the titrations of data/ (made once by
make_data.py from the model, with and without noise, with the edge cases a run meets). Each run of RUNS
is made in a fresh folder with fixed seeds, and everything it leaves there is kept: the legacy files, the
.FIT, the JSON document and JSON Lines, every CSV table, the figures, and what the program printed with
its exit status.

  corpus.py compare ORVALEN_FIT   runs the corpus and compares with expected/ (exit 1 naming each file
                                  that differs, is missing or is new)
  corpus.py record ORVALEN_FIT    runs the corpus and writes expected/ anew, listing what changed

A change of an output on purpose is recorded in a commit of its own, which lists every changed file and
why. The legacy files never change.

The program's version in the JSON is replaced by "VERSION", so a new version records nothing anew. The
figures hold text laid out with the system's fonts: they are compared only where the sans-serif font is
the one they were recorded with (expected/fonts.txt), and skipped, saying so, elsewhere.
"""
import difflib
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
EXPECTED = os.path.join(HERE, "expected")

# The inputs: name in the run folder -> file in the repository.
INPUTS = {"titration.dat": os.path.join(ROOT, "examples", "titration.dat"),
          "ref1.dat": os.path.join(ROOT, "tests", "fixtures", "reference", "ref1.dat"),
          "ref2.dat": os.path.join(ROOT, "tests", "fixtures", "reference", "ref2.dat")}
DATA = os.path.join(HERE, "data")
GENERATED = sorted(f for f in os.listdir(DATA) if f.endswith(".dat")) if os.path.isdir(DATA) else []
for name in GENERATED:
    INPUTS[name] = os.path.join(DATA, name)

TABLES = ["--summary", "summary.csv", "--results", "results.csv", "--candidates", "candidates.csv",
          "--replicates", "replicates.csv", "--curves", "curves.csv"]

# Each run: its name, the data files it is given, and its options.
RUNS = []
for name in ["titration.dat", "ref1.dat", "ref2.dat"]:
    RUNS.append((name[:-4], [name], ["--seed", "11", "--json", "run.json"] + TABLES))
RUNS.append(("titration-plots", ["titration.dat"], ["--seed", "11", "--plot", "figures.svg"]))
RUNS.append(("titration-png", ["titration.dat"], ["--seed", "11", "--plot", "figures.png"]))
for name in GENERATED:
    upper = "12"
    RUNS.append(("alone-" + name[:-4], [name], ["--seed", "5", "--replications", "60", "-u", upper, "--json",
                                                "run.json", "--summary", "summary.csv", "--results", "results.csv"]))
OPTIONS = [("direct-only", ["-m", "6"]), ("no-direct", ["-m", "12345"]), ("some-methods", ["-m", "136"]),
           ("setup-only", ["-m", "none"]), ("level-90", ["--fit-level", "0.9", "-m", "156"]),
           ("coarse-grid", ["--unit-partitions", "2", "-u", "30", "-m", "1246"]),
           ("report-format", ["--digits", "6", "--tabular-length", "14", "-m", "12"]),
           ("strict", ["--strict", "-m", "1256"])]
for label, options in OPTIONS:
    RUNS.append(("batch-" + label, GENERATED[:8], ["--seed", "3", "--replications", "40", "-q", "--json-lines",
                                                   "runs.jsonl", "--summary", "summary.csv", "--results",
                                                   "results.csv"] + options))
RUNS.append(("batch-parallel", GENERATED,
             ["--seed", "9", "--replications", "40", "-j", "4", "-u", "12",
              "--summary", "summary.csv", "--results", "results.csv", "--candidates", "candidates.csv",
              "--replicates", "replicates.csv"]))
RUNS.append(("batch-curves", GENERATED[::4], ["--seed", "9", "--replications", "20", "-m", "146",
                                              "--curves", "curves.csv", "-j", "2"]))
RUNS.append(("batch-output-dir", ["titration.dat"] + GENERATED[:3],
             ["--seed", "9", "--replications", "40", "--output-dir", "results", "--summary", "summary.csv"]))
RUNS.append(("batch-plots", ["titration.dat", "ref1.dat"], ["--seed", "2", "--plot", "fig.png"]))

VERSION = re.compile(rb'("version": ?)"[^"]*"')
FIGURES = (".svg", ".png")


def sans_font():
    try:
        return subprocess.run(["fc-match", "Sans Serif"], capture_output=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return b"(no fc-match)\n"


def run_corpus(program, into):
    """Runs every run of the corpus, each in its own folder under `into`."""
    for name, files, options in RUNS:
        folder = os.path.join(into, name)
        os.makedirs(folder)
        if "--output-dir" in options:
            os.makedirs(os.path.join(folder, "results"))
        for f in files:
            shutil.copyfile(INPUTS[f], os.path.join(folder, f))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C")
        if "ASAN_OPTIONS" in env:
            # Under the sanitizers the corpus compares outputs, as everywhere; leaks are the concern of the
            # suite's own tests, and the leak checker's stop of every thread at exit can fail under load,
            # which would turn a run's exit status into 1.
            env["ASAN_OPTIONS"] += ":detect_leaks=0"
        done = subprocess.run([os.path.abspath(program)] + options + files, cwd=folder, capture_output=True,
                              env=env)
        # What the program says starts with its name; what a library prints about its surroundings (Qt
        # on a machine without a runtime folder, a sanitizer's runtime) is not the program's output.
        stderr = b"".join(line for line in done.stderr.splitlines(keepends=True) if line.startswith(b"orvalen-fit"))
        if "-j" in options:
            # Runs side by side end in any order, and so do their lines on standard error with the count
            # of runs ended.
            stderr = re.sub(rb"\(\d+ of (\d+)\)", rb"(# of \1)", stderr)
            stderr = b"".join(sorted(stderr.splitlines(keepends=True)))
        with open(os.path.join(folder, "printed.txt"), "wb") as out:
            out.write(b"exit %d\n--- stdout\n" % done.returncode + done.stdout + b"--- stderr\n" + stderr)
        for f in files:
            os.remove(os.path.join(folder, f))
        for root, _, names in os.walk(folder):
            for n in names:
                path = os.path.join(root, n)
                if n.endswith(".lock"):
                    os.remove(path)
                elif n.endswith((".json", ".jsonl")):
                    with open(path, "rb") as f:
                        text = f.read()
                    with open(path, "wb") as f:
                        f.write(VERSION.sub(rb'\1"VERSION"', text))


def listing(top):
    out = set()
    for root, _, names in os.walk(top):
        for n in names:
            out.add(os.path.relpath(os.path.join(root, n), top))
    return out


def compare(program):
    fonts_match = os.path.exists(os.path.join(EXPECTED, "fonts.txt")) and \
        open(os.path.join(EXPECTED, "fonts.txt"), "rb").read() == sans_font()
    with tempfile.TemporaryDirectory() as scratch:
        run_corpus(program, scratch)
        made = listing(scratch)
        stored = listing(EXPECTED) - {"fonts.txt"}
        problems = []
        skipped = 0
        for path in sorted(made | stored):
            if path.endswith(FIGURES) and not fonts_match:
                skipped += 1
                continue
            if path not in made:
                problems.append("missing: " + path)
            elif path not in stored:
                problems.append("new: " + path)
            elif not filecmp.cmp(os.path.join(scratch, path), os.path.join(EXPECTED, path), shallow=False):
                problems.append("differs: " + path)
                if path.endswith(".txt"):
                    # What the program printed: the lines that differ, to tell at once what changed.
                    with open(os.path.join(EXPECTED, path), "rb") as f:
                        stored = f.read().decode("latin-1").splitlines()
                    with open(os.path.join(scratch, path), "rb") as f:
                        made_now = f.read().decode("latin-1").splitlines()
                    for line in list(difflib.unified_diff(stored, made_now, "stored", "now", lineterm=""))[:20]:
                        problems.append("  " + line)
        if skipped:
            print("corpus: %d figures not compared: the sans-serif font is not the one they were recorded with"
                  % skipped)
        for p in problems:
            print("corpus: " + p)
        if problems:
            return 1
        print("corpus: %d files of %d runs are as stored" % (len(made & stored), len(RUNS)))
        return 0


def record(program):
    with tempfile.TemporaryDirectory() as scratch:
        run_corpus(program, scratch)
        made, stored = listing(scratch), listing(EXPECTED) - {"fonts.txt"} if os.path.isdir(EXPECTED) else set()
        for path in sorted(made | stored):
            if path not in made:
                print("removed: " + path)
            elif path not in stored:
                print("added: " + path)
            elif not filecmp.cmp(os.path.join(scratch, path), os.path.join(EXPECTED, path), shallow=False):
                print("changed: " + path)
        shutil.rmtree(EXPECTED, ignore_errors=True)
        shutil.copytree(scratch, EXPECTED)
        with open(os.path.join(EXPECTED, "fonts.txt"), "wb") as f:
            f.write(sans_font())
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("compare", "record"):
        sys.exit(__doc__)
    sys.exit(compare(sys.argv[2]) if sys.argv[1] == "compare" else record(sys.argv[2]))
