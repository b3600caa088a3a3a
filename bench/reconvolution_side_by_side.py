#!/usr/bin/python3
"""Morlan's reconvolution fits beside the SciPy reference on the same data.

Writes the benchmark's series of ten 4096-channel two-exponential histograms
(bench/reconvolution_series.h) with morlan_reconvolution_data, times SciPy's
fits of it with tools/reconvolution_reference.py --bench (started where
Morlan's own fit starts), times Morlan's with morlan_reconvolution_bench, and
prints both, their ratio and the largest relative difference of the lifetimes
(SciPy stops at its default tolerances).
The two sides run in turns, round after round, so that a change in the
machine's load meets both alike.

usage: bench/reconvolution_side_by_side.py BUILD_DIR [--rounds N]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "tools", "reconvolution_reference.py")


def morlan_times(build):
    out = subprocess.run([os.path.join(build, "bench", "morlan_reconvolution_bench"), "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    times = {b["name"]: b["real_time"] for b in json.loads(out)["benchmarks"]}
    return times["BM_ReconvolutionFit4096Channels"], times["BM_ReconvolutionSeriesOf10"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        data = os.path.join(folder, "series.json")
        with open(data, "w") as f:
            subprocess.run([os.path.join(args.build, "bench", "morlan_reconvolution_data")], check=True, stdout=f)
        scipy_fit, morlan_fit, morlan_series = [], [], []
        with open(data) as f:
            ours = json.load(f)["morlan_lifetimes_ns"]
        lifetimes = None
        for _ in range(args.rounds):
            out = subprocess.run([sys.executable, TOOL, "--bench", data], check=True, capture_output=True,
                                 text=True).stdout
            reference = json.loads(out)
            scipy_fit.append(reference["ms_per_fit"])
            lifetimes = reference["lifetimes_ns"]
            one, series = morlan_times(args.build)
            morlan_fit.append(one)
            morlan_series.append(series)
    s, m, ms = statistics.median(scipy_fit), statistics.median(morlan_fit), statistics.median(morlan_series)
    print("4096 channels, two exponentials, 16 MHz, 10^6 counts (medians of %d rounds)" % args.rounds)
    print("  SciPy  least_squares: %8.2f ms per fit, %8.1f ms per series of 10" % (s, 10 * s))
    print("  Morlan reconvolution: %8.2f ms per fit, %8.1f ms per series of 10" % (m, ms))
    print("  SciPy / Morlan: %.1f (one fit), %.1f (series)" % (s / m, 10 * s / ms))
    worst = max(abs(a / b - 1) for theirs, mine in zip(lifetimes, ours) for a, b in zip(theirs, mine))
    print("  lifetimes of the series (ns), Morlan: %s" % json.dumps([[round(t, 4) for t in c] for c in ours]))
    print("  largest relative difference of SciPy's lifetimes from Morlan's: %.1e" % worst)


if __name__ == "__main__":
    main()
