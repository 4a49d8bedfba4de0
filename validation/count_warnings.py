#!/usr/bin/env python3
"""How many titrations of a validation file raise each warning: every titration is written as a data file
(as the validation tool writes it: [DNA]_o in 7 digits, the pairs as generated) and run by orvalen-fit as
a user runs it, upper extreme 12 as in the accuracy table, one seed for the batch; the codes are read from
the JSON Lines.

Usage: count_warnings.py ORVALEN_FIT TITRATIONS [JOBS]
"""
import collections
import json
import os
import subprocess
import sys
import tempfile


def titrations(path):
    with open(path) as f:
        lines = f.read().splitlines()
    i = 0
    while i < len(lines):
        if not lines[i].startswith("T"):
            i += 1
            continue
        head = lines[i][1:].split()
        index, dna, points = int(head[0]), float(head[3]), int(head[5])
        pairs = [lines[i + 1 + k].split()[:2] for k in range(points)]
        yield index, dna, pairs
        i += 1 + points


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    program, source = os.path.abspath(sys.argv[1]), sys.argv[2]
    jobs = sys.argv[3] if len(sys.argv) == 4 else str(os.cpu_count() or 1)
    with tempfile.TemporaryDirectory() as folder:
        names = []
        for index, dna, pairs in titrations(source):
            name = "t%04d.dat" % index
            with open(os.path.join(folder, name), "w", newline="") as f:
                f.write("%.6E\r\n%d\r\n" % (dna, len(pairs)) + "".join("%s\t%s\r\n" % (b, e) for b, e in pairs))
            names.append(name)
        subprocess.run([program, "-q", "--seed", "1000", "-u", "12", "-j", jobs, "--json-lines", "runs.jsonl"] + names,
                       cwd=folder, capture_output=True)
        counts = collections.Counter()
        runs = 0
        with open(os.path.join(folder, "runs.jsonl")) as f:
            for line in f:
                runs += 1
                codes = {w["code"] for w in json.loads(line)["run"]["warnings"]}
                counts.update(codes)
                if not codes:
                    counts["(none)"] += 1
    print("%d titrations; titrations raising each warning:" % runs)
    for code, count in sorted(counts.items(), key=lambda c: -c[1]):
        print("  %-26s %5d  (%.1f %%)" % (code, count, 100.0 * count / runs))


if __name__ == "__main__":
    main()
