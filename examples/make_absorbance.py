#!/usr/bin/env python3
"""Writes examples/absorbance.csv: a titration of ligand added to DNA read by its absorbance, made with
the non-cooperative lattice model (n 4, K 2E5 per M) and 0.5 % noise on the absorbance, as an instrument
exports it (a header with units, one row per addition). The free ligand absorbs 12000 and the bound
3600 per M (1 cm); [DNA] is 40 µM throughout.

Usage: examples/make_absorbance.py [OUTPUT]   (the same file every time: the noise has a fixed seed)
"""
import random
import sys

N, K, DNA = 4.0, 2e5, 40e-6
FREE, BOUND = 12000.0, 3600.0


def free_ligand(nu):
    """L at which the lattice binds nu: nu / (K (1 - n nu) ((1 - n nu) / (1 - (n - 1) nu))^(n - 1))."""
    a = 1.0 - N * nu
    return nu / (K * a * (a / (1.0 - (N - 1.0) * nu)) ** (N - 1.0))


def bound_at_total(total):
    """nu at which L(nu) + DNA nu is the total ligand, by bisection (it rises with nu)."""
    low, high = 0.0, 1.0 / N
    for _ in range(200):
        middle = 0.5 * (low + high)
        if free_ligand(middle) + DNA * middle < total:
            low = middle
        else:
            high = middle
    return 0.5 * (low + high)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "examples/absorbance.csv"
    rng = random.Random(20261226)
    rows = ["Et (µM),DNA (µM),A"]
    for k in range(1, 25):
        total = 2.5e-6 * k
        nu = bound_at_total(total)
        bound = DNA * nu
        free = total - bound
        signal = (FREE * free + BOUND * bound) * (1.0 + 0.005 * rng.gauss(0.0, 1.0))
        rows.append("%.2f,%.1f,%.5f" % (total * 1e6, DNA * 1e6, signal))
    with open(out, "w", newline="") as f:
        f.write("\r\n".join(rows) + "\r\n")


if __name__ == "__main__":
    main()
