#!/usr/bin/env python3
"""Writes the corpus's titrations into data/ (fixed seed: the same files every time): titrations made
from the isotherm with known n and K, exact or with relative Gaussian noise on both concentrations, and
the edge cases a run meets (too few pairs, pairs that are not above zero, pairs that fall, a count line
that disagrees with the pairs, a decimal comma, n beyond the grid, saturation near full).

Usage: make_data.py   (run once; the files are stored with the corpus)
"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from make_titrations import bound_fraction_x  # noqa: E402

rng = random.Random(20261226)
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")


def model_pairs(n, K, dna, points, low, high, sigma):
    pairs = []
    for i in range(points):
        saturation = low + (high - low) * i / max(points - 1, 1)
        nu = saturation / n
        free = nu / (K * bound_fraction_x(nu, n))
        bound = nu * dna * (1.0 + sigma * rng.gauss(0.0, 1.0))
        free *= 1.0 + sigma * rng.gauss(0.0, 1.0)
        pairs.append((bound, free))
    return pairs


def write(name, dna, pairs, count=None, text=None):
    lines = ["%.3E" % dna, str(len(pairs) if count is None else count)]
    lines += ["%.6E\t%.6E" % p for p in pairs]
    body = "\r\n".join(lines) + "\r\n"
    with open(os.path.join(OUT, name + ".dat"), "w", newline="") as f:
        f.write(text if text is not None else body)


def main():
    os.makedirs(OUT, exist_ok=True)
    cases = [  # name, n, K, [DNA]_o, points, saturation from, to, noise
        ("exact3", 3.0, 1e5, 2e-5, 12, 0.05, 0.8, 0.0),
        ("exact1", 1.0, 1e6, 3e-5, 10, 0.1, 0.9, 0.0),
        ("exact237", 2.37, 3e4, 5e-5, 20, 0.05, 0.85, 0.0),
        ("noisy46", 4.6, 2e5, 3e-5, 25, 0.1, 0.8, 0.02),
        ("noisy73", 7.3, 5e6, 1e-5, 15, 0.15, 0.75, 0.05),
        ("beyond-grid", 12.4, 1e5, 4e-5, 30, 0.1, 0.7, 0.01),
        ("four-points", 3.0, 1e5, 2e-5, 4, 0.1, 0.7, 0.02),
        ("near-full", 5.0, 1e6, 2e-5, 18, 0.2, 0.97, 0.01),
        ("low-saturation", 20.0, 1e5, 1e-4, 14, 0.02, 0.25, 0.02),
        ("forty", 2.8, 8e4, 6e-5, 40, 0.05, 0.85, 0.03),
        ("very-noisy", 3.5, 3e5, 2e-5, 20, 0.1, 0.8, 0.10),
        ("sixty", 6.1, 2e6, 2e-5, 60, 0.05, 0.9, 0.02),
    ]
    for name, n, K, dna, points, low, high, sigma in cases:
        write(name, dna, model_pairs(n, K, dna, points, low, high, sigma))
    write("two-pairs", 2e-5, model_pairs(3.0, 1e5, 2e-5, 2, 0.2, 0.6, 0.0))
    pairs = model_pairs(4.0, 1e5, 3e-5, 12, 0.1, 0.8, 0.02)
    pairs[2] = (0.0, pairs[2][1])
    pairs[7] = (-pairs[7][0], pairs[7][1])
    write("not-above-zero", 3e-5, pairs)
    falling = [(4e-6 - 5e-7 * i, 1e-7 * (1 + i)) for i in range(6)]
    write("falling", 2e-5, falling)
    write("count-short", 2e-5, model_pairs(3.0, 1e5, 2e-5, 16, 0.05, 0.8, 0.01), count=10)
    write("decimal-comma", 2e-5, [], text="2,0E-05\r\n2\r\n1,0E-06\t2,0E-07\r\n2,0E-06\t5,0E-07\r\n")
    write("same-pairs", 2e-5, [(1e-6, 2e-7)] * 8)


if __name__ == "__main__":
    main()
