#!/usr/bin/env python3
"""Counts the 80-bit divisions a command executes: runs it under callgrind with a cost per instruction,
then adds up the counts of the x87 division instructions (fdiv, fdivr, fidiv and their popping forms) of
every object it ran, as objdump disassembles them. Prints the count.

usage: count_divisions.py COMMAND [ARGUMENT ...]
"""
import os
import re
import subprocess
import sys
import tempfile

DIVISION = re.compile(r"\s*([0-9a-f]+):\s+fi?divr?p?\s")
POSITION = re.compile(r"(0x[0-9a-f]+|[+-]\d+|\*)\s+\S+\s+(\d+)$")
OBJECT = re.compile(r"(c?f?[io]b)=\((\d+)\)(?: (.*))?")


def division_addresses(path):
    listing = subprocess.run(["objdump", "-d", "--no-show-raw-insn", path], capture_output=True, text=True).stdout
    return {int(m.group(1), 16) for m in map(DIVISION.match, listing.splitlines()) if m}


def executed_by_object(profile):
    """Instruction address -> times executed, per object, from a callgrind profile of positions "instr line"."""
    counts, names, current, address, after_call = {}, {}, None, 0, False
    with open(profile) as lines:
        for line in lines:
            line = line.rstrip("\n")
            named = OBJECT.match(line)
            if named:
                kind, number, name = named.groups()
                if name and kind.endswith("ob"):
                    names[number] = name
                if kind == "ob":
                    current = names[number]
                continue
            if line.startswith("calls="):
                after_call = True  # the next position line is the call's inclusive cost
                continue
            position = POSITION.match(line)
            if not position:
                continue
            where, count = position.groups()
            if where.startswith("0x"):
                address = int(where, 16)
            elif where[0] in "+-":
                address += int(where)
            if after_call:
                after_call = False
                continue
            per_object = counts.setdefault(current, {})
            per_object[address] = per_object.get(address, 0) + int(count)
    return counts


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as folder:
        profile = os.path.join(folder, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=yes", "--callgrind-out-file=" + profile]
                       + sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        total = 0
        for path, executed in executed_by_object(profile).items():
            if path and os.path.isfile(path):
                divisions = division_addresses(path)
                total += sum(n for address, n in executed.items() if address in divisions)
    print(total)


if __name__ == "__main__":
    main()
