#!/usr/bin/env python3
"""Writes the validation set: synthetic titrations with known n and K, noisy on both concentrations.

Every titration is made from the isotherm nu/L = K (1 - n nu) ((1 - n nu) / (1 - (n - 1) nu))^(n - 1):
binding densities spread over a range of saturation, the free ligand L that the model gives at each,
[E]_b = nu [DNA]_o, and then a relative Gaussian error of one size (1 to 5 %) on [E]_b and on [E]_f.
n lies off the 0.1 grid (at least 0.01 from every grid value), K is log-uniform from 1E4 to 1E7. The
saturation n nu runs in even steps from 0.05-0.2 up to 0.6-0.85, or for about one in six up to 0.9-0.97
(close to saturation). A quarter of the titrations are drawn with 12 to 14 points and the rest with 12 to
40, so about a third have 12 to 14.

Usage: make_titrations.py [COUNT] > titrations.txt   (fixed seed: the same file every time)
"""
import math
import random
import sys

SEED = 20261224


def bound_fraction_x(nu, n):
    b = 1.0 - n * nu
    a = 1.0 - (n - 1.0) * nu
    return b * (b / a) ** (n - 1.0)


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1200
    rng = random.Random(SEED)
    out = sys.stdout
    out.write("# index n K dna sigma points, then the pairs [E]_b [E]_f\n")
    for index in range(count):
        while True:
            n = rng.uniform(1.5, 10.0)
            if abs(n * 10.0 - round(n * 10.0)) >= 0.1:
                break
        K = 10.0 ** rng.uniform(4.0, 7.0)
        dna = 10.0 ** rng.uniform(-5.0, -4.0)
        sigma = rng.uniform(0.01, 0.05)
        points = rng.randint(12, 14) if rng.random() < 0.25 else rng.randint(12, 40)
        low = rng.uniform(0.05, 0.2)
        high = rng.uniform(0.9, 0.97) if rng.random() < 0.17 else rng.uniform(0.6, 0.85)
        pairs = []
        for i in range(points):
            saturation = low + (high - low) * i / (points - 1)
            nu = saturation / n
            free = nu / (K * bound_fraction_x(nu, n))
            bound = nu * dna * (1.0 + sigma * rng.gauss(0.0, 1.0))
            free *= 1.0 + sigma * rng.gauss(0.0, 1.0)
            pairs.append((bound, free))
        out.write("T %d %.17g %.17g %.17g %.6g %d\n" % (index, n, K, dna, sigma, points))
        for bound, free in pairs:
            out.write("%.6E %.6E\n" % (bound, free))


if __name__ == "__main__":
    main()
