#!/usr/bin/python3
"""Morlan's three benchmark fits beside scipy.optimize.least_squares.

Fits the problems of bench/bench_problems.h (written by morlan_bench_data)
with SciPy's 'lm' and 'trf' methods on the same data, model and start,
parameters as natural logarithms as in log mode 1, the way a user's numpy
script would. The two sides run in turns, round after round, so that a
change in the machine's load meets both alike; the table gives each
side's median time per fit (Morlan's from bench/morlan_first_fit: the
median of many fits in one process, as SciPy's is of its fits) and the
ratios SciPy / Morlan (min and median over the rounds). Morlan's
"fit / evals" is its median fit over the mean time of the model
evaluations alone that a fit makes (bench/morlan_bench).

usage: bench/side_by_side.py BUILD_DIR [--rounds N]
"""
import argparse
import json
import statistics
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import least_squares

LOG10 = 2.302585093  # the program's own divisor of ln x


def decay_residuals(problem, model):
    # Arrays shaped (column, component, time), as a numpy user writes it.
    t = np.array(problem["t"])[None, None, :]
    A = np.array(problem["A"])[None, :, None]
    k = np.array(problem["k"])[None, :, None]
    Q = np.array([c["Q"] for c in problem["columns"]])[:, None, None]
    logI = np.array([c["logI"] for c in problem["columns"]])

    def intensity(K, kq1, kq2):
        E = np.exp(-K * Q)
        Qd = E * Q
        if model == 6:
            return (A * (E * np.exp(-(k + kq2 * Qd) * t) + (1 - E) * np.exp(-(k + kq1) * t))).sum(axis=1)
        # Model 10: each column's Poisson terms until they cover 0.99 (or
        # lambda^n passes 1e200); the terms after a column's last weigh 0.
        lam = K * Q
        I = E * np.exp(-(k + kq2 * Qd) * t)
        c, P, going = E.copy(), E.copy(), np.ones_like(E, dtype=bool)
        n = 1
        while going.any():
            P = P * lam / n
            I = I + np.where(going, P, 0.0) * np.exp(-(k + n * kq1) * t)
            c = c + P
            n += 1
            going = going & (lam ** n <= 1e200) & (c < 0.99)
        return (A * I).sum(axis=1)

    def residuals(theta):
        K, kq1, kq2 = np.exp(theta)
        return (np.log(intensity(K, kq1, kq2)) / LOG10 - logI).ravel()

    return residuals


def stern_volmer_residuals(problem):
    x = np.array(problem["x"])
    y = np.array(problem["y"])
    tau0, Cp = problem["tau0"], problem["Cp"]

    def residuals(theta):
        K, kq1, kq2 = np.exp(theta)
        u = 1 - K * x + K * Cp
        Qf = (-u + np.sqrt(u * u + 4 * K * x)) / (2 * K)
        R = (1 + K * Qf) * (1 + kq2 * tau0 * Qf) / (1 + K * Qf * (1 + kq2 * tau0 * Qf) / (1 + kq1 * tau0))
        return R - y

    return residuals


def scipy_time(residuals, start, method, min_seconds=0.3):
    """Median seconds per fit over repeated fits for at least min_seconds."""
    x0 = np.log(start)
    times = []
    began = time.perf_counter()
    while time.perf_counter() - began < min_seconds or len(times) < 3:
        t0 = time.perf_counter()
        least_squares(residuals, x0, method=method)
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def morlan_median(build, problem, fits=201):
    """Median seconds per fit of the benchmark problem, after its first fit."""
    out = subprocess.run([build + "/bench/morlan_first_fit", problem, str(fits)], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)[problem]["median"]


def morlan_times(bench, names):
    """Seconds per fit (real time) of the named benchmarks, one run."""
    pattern = "^(" + "|".join(names) + ")$"
    out = subprocess.run([bench, "--benchmark_filter=" + pattern, "--benchmark_format=json",
                          "--benchmark_min_time=0.3"], check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return {b["name"]: b["real_time"] * scale[b["time_unit"]] for b in json.loads(out)["benchmarks"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="a Release build folder with bench/morlan_bench")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    bench = args.build + "/bench/morlan_bench"
    data = json.loads(subprocess.run([args.build + "/bench/morlan_bench_data"], check=True,
                                     capture_output=True, text=True).stdout)
    fits = [
        ("decay model 6, 20 x 50", "DecayModel6", decay_residuals(data["decay6"], 6), data["decay6"]["start"],
         "decay6"),
        ("decay model 10, 20 x 50", "DecayModel10", decay_residuals(data["decay10"], 10),
         data["decay10"]["start"], "decay10"),
        ("Stern-Volmer model 2, 10 points", "SternVolmerModel2", stern_volmer_residuals(data["sv2"]),
         data["sv2"]["start"], "sv2"),
    ]
    rows = {name: {"morlan": [], "evals": [], "lm": [], "trf": []} for name, *_ in fits}
    for r in range(args.rounds):
        for name, bench_name, residuals, start, problem in fits:
            rows[name]["morlan"].append(morlan_median(args.build, problem))
            evaluations = bench_name + "Evaluations"
            rows[name]["evals"].append(morlan_times(bench, [evaluations])[evaluations])
            rows[name]["lm"].append(scipy_time(residuals, start, "lm"))
            rows[name]["trf"].append(scipy_time(residuals, start, "trf"))
        print(f"round {r + 1} of {args.rounds} done", file=sys.stderr)

    def ms(seconds):
        return f"{seconds * 1e3:.3f} ms" if seconds >= 1e-4 else f"{seconds * 1e6:.1f} us"

    print(f"{'fit':33} {'Morlan':>10} {'scipy lm':>10} {'scipy trf':>10}   "
          f"{'lm/Morlan min':>13} {'median':>7}   {'trf/Morlan min':>14} {'median':>7}   {'fit/evals':>9}")
    for name, *_ in fits:
        row = rows[name]
        lm = [a / b for a, b in zip(row["lm"], row["morlan"])]
        trf = [a / b for a, b in zip(row["trf"], row["morlan"])]
        own = [a / b for a, b in zip(row["morlan"], row["evals"])]
        print(f"{name:33} {ms(statistics.median(row['morlan'])):>10} {ms(statistics.median(row['lm'])):>10} "
              f"{ms(statistics.median(row['trf'])):>10}   {min(lm):13.2f} {statistics.median(lm):7.2f}   "
              f"{min(trf):14.2f} {statistics.median(trf):7.2f}   {statistics.median(own):9.2f}")


if __name__ == "__main__":
    main()
