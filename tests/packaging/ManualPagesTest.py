#!/usr/bin/env python3
"""The manual pages as built: each option set apart from its description, every exit status the program
uses, the files a run leaves, and nothing of the window in the command-line pages.

    ManualPagesTest.py MANUALS_DIR
"""
import gzip
import os
import re
import sys

# program: (the exit statuses it uses, words its FILES section must hold, words its page must not hold)
PAGES = {
    "orvalen": ({"0", "1"}, ["orvalen\\-fit"], []),
    "orvalen-fit": ({"0", "1", "2", "3", "130", "141", "143"},
                    [".FIT", ".OUT", ".DXY", ".M5b", ".M1I", ".lock", ".staging/", ".SIG"], ["Execute"]),
    "orvalen-dump": ({"0", "1", "2"}, [], ["Execute"]),
    "orvalen-import": ({"0", "1", "2"}, [".dat", "CR LF"], ["Execute"]),
}


def sections(page):
    """The page's sections by name, each as its list of lines."""
    found, name = {}, None
    for line in page.splitlines():
        heading = re.match(r'^\.SH "?([^"]*)"?$', line)
        if heading:
            name = heading.group(1)
            found[name] = []
        elif name is not None:
            found[name].append(line)
    return found


def faults(program, page, statuses, files, absent):
    found = sections(page)
    for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "SEE ALSO"):
        if name not in found:
            yield f"no {name} section"
    # help2man writes .HP, option and description on one line, where it cannot tell them apart.
    options = found.get("OPTIONS", [])
    for i, line in enumerate(options):
        if line == ".HP":
            yield f"an option runs into its description: {options[i + 1]}"
        if line == ".TP" and (i + 2 >= len(options) or not options[i + 1].startswith("\\fB")
                              or options[i + 2].startswith(".")):
            yield f"an option without a description of its own after it: {options[i + 1:i + 3]}"
    listed = {m.group(1) for line in found.get("EXIT STATUS", []) for m in [re.match(r"^\.B (\d+)$", line)] if m}
    if listed != statuses:
        yield f"EXIT STATUS lists {sorted(listed, key=int)}, the program uses {sorted(statuses, key=int)}"
    text = "\n".join(found.get("FILES", []))
    for word in files:
        if word not in text:
            yield f"FILES does not name {word}"
    for word in absent:
        if word in page:
            yield f"the page speaks of {word}"


def main():
    folder = sys.argv[1]
    failed = 0
    for program, (statuses, files, absent) in PAGES.items():
        path = os.path.join(folder, program + ".1.gz")
        if not os.path.exists(path):
            print(f"FAIL: {program}: no manual page {program}.1.gz", file=sys.stderr)
            failed += 1
            continue
        with gzip.open(path, "rt", encoding="utf-8") as f:
            page = f.read()
        for fault in faults(program, page, statuses, files, absent):
            print(f"FAIL: {program}: {fault}", file=sys.stderr)
            failed += 1
    if failed:
        sys.exit(1)
    print(f"manual pages: {len(PAGES)} as expected")


if __name__ == "__main__":
    main()
