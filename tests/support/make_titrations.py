#!/usr/bin/env python3
"""Writes a validation set: synthetic titrations with known n and K.

Every titration is made from the isotherm nu/L = K (1 - n nu) ((1 - n nu) / (1 - (n - 1) nu))^(n - 1).
n lies off the 0.1 grid (at least 0.01 from every grid value). Four designs, each with its own fixed seed:

validation (the default): binding densities spread over a range of saturation, the free ligand L that
  the model gives at each, [E]_b = nu [DNA]_o, and then a relative Gaussian error of one size (1 to 5 %)
  on [E]_b and on [E]_f. K is log-uniform from 1E4 to 1E7. The saturation n nu runs in even steps from
  0.05-0.2 up to 0.6-0.85, or for about one in six up to 0.9-0.97 (close to saturation). A quarter of the
  titrations are drawn with 12 to 14 points and the rest with 12 to 40, so about a third have 12 to 14.
bound-only: the same titrations, the error on [E]_b alone.
spectro: a spectrophotometric design. [DNA]_o log-uniform from 2E-5 to 1E-4, n and K as above, 15 to 25
  equal steps of total ligand up to the total at which n nu = 0.9; each pair solved from the mass
  balance, then a 2 % relative error on [E]_b and on [E]_f.
mass-balance: pairs derived from a mass balance. The total ligand of each point is known exactly, [E]_b
  is measured with a relative error of 1 to 3 % and [E]_f = total - [E]_b, so the error of [E]_f is minus
  that of [E]_b. Equal steps of total ligand as in spectro (12 to 30 points, up to n nu of 0.6 to 0.9),
  K [DNA]_o log-uniform from 0.3 to 10: with far more lattice than free ligand, [E]_f is a small
  difference of two large numbers and the titration tells nothing.
half-free: the titrations of the validation set with the error on [E]_f half that on [E]_b.
repeated: one titration drawn again and again: n 5, K 1E6, [DNA]_o 5E-5, 20 points in even steps of
  saturation from 0.05 to 0.85, 2 % on [E]_b and on [E]_f.

Each pair line holds the measured [E]_b and [E]_f, then the true ones.

Usage: make_titrations.py [COUNT] [DESIGN] > titrations.txt   (fixed seed: the same file every time)
"""
import math
import random
import sys

SEEDS = {"validation": 20261224, "bound-only": 20261224, "spectro": 20261226, "mass-balance": 20261227,
         "half-free": 20261224, "repeated": 20261228}


def bound_fraction_x(nu, n):
    b = 1.0 - n * nu
    a = 1.0 - (n - 1.0) * nu
    return b * (b / a) ** (n - 1.0)


def free_at(nu, n, K):
    return nu / (K * bound_fraction_x(nu, n))


def off_grid_n(rng):
    while True:
        n = rng.uniform(1.5, 10.0)
        if abs(n * 10.0 - round(n * 10.0)) >= 0.1:
            return n


def nu_at_total(total, n, K, dna):
    """The nu at which free + bound ligand make `total`: L(nu) + nu [DNA]_o rises with nu."""
    low, high = 0.0, 1.0 / n
    for _ in range(200):
        mid = 0.5 * (low + high)
        if free_at(mid, n, K) + mid * dna < total:
            low = mid
        else:
            high = mid
    return 0.5 * (low + high)


def saturation_titration(rng):
    n = off_grid_n(rng)
    K = 10.0 ** rng.uniform(4.0, 7.0)
    dna = 10.0 ** rng.uniform(-5.0, -4.0)
    sigma = rng.uniform(0.01, 0.05)
    points = rng.randint(12, 14) if rng.random() < 0.25 else rng.randint(12, 40)
    low = rng.uniform(0.05, 0.2)
    high = rng.uniform(0.9, 0.97) if rng.random() < 0.17 else rng.uniform(0.6, 0.85)
    truth = []
    for i in range(points):
        nu = (low + (high - low) * i / (points - 1)) / n
        truth.append((nu * dna, free_at(nu, n, K)))
    return n, K, dna, sigma, truth


def total_steps(n, K, dna, points, top):
    top_nu = top / n
    total_max = free_at(top_nu, n, K) + top_nu * dna
    truth = []
    for i in range(1, points + 1):
        nu = nu_at_total(total_max * i / points, n, K, dna)
        truth.append((nu * dna, free_at(nu, n, K)))
    return truth


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1200
    design = sys.argv[2] if len(sys.argv) > 2 else "validation"
    if design not in SEEDS:
        sys.exit("make_titrations.py: the design is one of " + ", ".join(SEEDS))
    rng = random.Random(SEEDS[design])
    out = sys.stdout
    out.write("# %s: index n K dna sigma points, then the pairs [E]_b [E]_f, then the true [E]_b [E]_f\n" % design)
    for index in range(count):
        if design in ("validation", "bound-only", "half-free"):
            n, K, dna, sigma, truth = saturation_titration(rng)
        elif design == "repeated":
            n, K, dna, sigma = 5.0, 1e6, 5e-5, 0.02
            truth = []
            for i in range(20):
                nu = (0.05 + 0.8 * i / 19) / n
                truth.append((nu * dna, free_at(nu, n, K)))
        elif design == "spectro":
            n = off_grid_n(rng)
            K = 10.0 ** rng.uniform(4.0, 7.0)
            dna = 10.0 ** rng.uniform(math.log10(2e-5), -4.0)
            sigma = 0.02
            truth = total_steps(n, K, dna, rng.randint(15, 25), 0.9)
        else:
            n = off_grid_n(rng)
            dna = 10.0 ** rng.uniform(-5.0, -4.0)
            K = 10.0 ** rng.uniform(math.log10(0.3), 1.0) / dna
            sigma = rng.uniform(0.01, 0.03)
            truth = total_steps(n, K, dna, rng.randint(12, 30), rng.uniform(0.6, 0.9))
        pairs = []
        for bound_true, free_true in truth:
            bound = bound_true * (1.0 + sigma * rng.gauss(0.0, 1.0))
            if design == "mass-balance":
                free = bound_true + free_true - bound
            else:
                free = free_true
                if design == "half-free":
                    free *= 1.0 + 0.5 * sigma * rng.gauss(0.0, 1.0)
                elif design != "bound-only":
                    free *= 1.0 + sigma * rng.gauss(0.0, 1.0)
                else:
                    rng.gauss(0.0, 1.0)  # drawn all the same, so the titrations are those of the validation set
            pairs.append((bound, free, bound_true, free_true))
        out.write("T %d %.17g %.17g %.17g %.6g %d\n" % (index, n, K, dna, sigma, len(pairs)))
        for pair in pairs:
            out.write("%.6E %.6E %.17g %.17g\n" % pair)


if __name__ == "__main__":
    main()
