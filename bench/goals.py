#!/usr/bin/python3
"""The speed goals as ratios, in one run.

- first fit: the first fit of a process over the median of the fits after
  it (bench/morlan_first_fit, a fresh process each time), per benchmark
  problem; goal <= 1.2.
- threads: morlan-batch --run normalize --run decay --run sv on every
  example with the default threads over the same with MORLAN_THREADS=1,
  medians of interleaved runs; goal <= 1.05.
- SciPy: scipy.optimize.least_squares(method='lm') over Morlan, medians of
  both (bench/side_by_side.py); goals >= 5 (decay model 6), >= 6 (decay
  model 10), >= 120 (Stern-Volmer model 2).
- comparison: morlan-batch --run normalize --compare decay on every
  example, median time; goal < 150 ms on one core. Beside it SciPy's
  multi-start of every decay model on the same curves, as
  tools/compare_reference.py --decay runs it (least_squares from 60 random
  starts per model), over the comparison's time; goal >= 20.

Prints the load average before and after and the cores the affinity mask
gives: on a shared machine, run it on a quiet core (taskset -c N) and on
all of them, and read the figures with the load.

usage: /usr/bin/python3 bench/goals.py BUILD_DIR [--repeat N] [--rounds N] [--multistart-rounds N]
"""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tools"))
import compare_reference  # noqa: E402
import side_by_side  # noqa: E402

EXAMPLES = sorted((pathlib.Path(__file__).resolve().parent.parent / "examples").glob("*.mrl"))


def seconds(command, env=None):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, env=env)
    return time.perf_counter() - start


def first_fits(build, repeat):
    print("first fit / median fit (goal <= 1.2)")
    for problem in ["decay6", "decay10", "sv2"]:
        ratios, firsts, medians = [], [], []
        for _ in range(repeat):
            out = subprocess.run([build + "/bench/morlan_first_fit", problem], check=True,
                                 capture_output=True, text=True).stdout
            t = json.loads(out)[problem]
            ratios.append(t["first"] / t["median"])
            firsts.append(t["first"])
            medians.append(t["median"])
        print(f"  {problem:8} first {statistics.median(firsts) * 1e3:8.3f} ms  median fit "
              f"{statistics.median(medians) * 1e3:8.3f} ms  ratio {statistics.median(ratios):5.2f}")


def threads(build, repeat):
    print("batch run, default threads / MORLAN_THREADS=1 (goal <= 1.05)")
    batch = build + "/src/app/batch/morlan-batch"
    one = dict(os.environ, MORLAN_THREADS="1")
    for example in EXAMPLES:
        command = [batch, str(example), "--run", "normalize", "--run", "decay", "--run", "sv"]
        default, single = [], []
        for _ in range(repeat):
            default.append(seconds(command))
            single.append(seconds(command, one))
        d, s = statistics.median(default), statistics.median(single)
        print(f"  {example.stem:28} {d * 1e3:7.1f} ms / {s * 1e3:7.1f} ms = {d / s:5.2f}")


def scipy(build, rounds):
    print("scipy lm / Morlan, medians per fit (goals >= 5, >= 6, >= 120)")
    data = json.loads(subprocess.run([build + "/bench/morlan_bench_data"], check=True, capture_output=True,
                                     text=True).stdout)
    fits = [("decay model 6", "decay6", side_by_side.decay_residuals(data["decay6"], 6),
             data["decay6"]["start"], 5),
            ("decay model 10", "decay10", side_by_side.decay_residuals(data["decay10"], 10),
             data["decay10"]["start"], 6),
            ("Stern-Volmer model 2", "sv2", side_by_side.stern_volmer_residuals(data["sv2"]),
             data["sv2"]["start"], 120)]
    for name, problem, residuals, start, goal in fits:
        morlan, lm = [], []
        for _ in range(rounds):
            morlan.append(side_by_side.morlan_median(build, problem))
            lm.append(side_by_side.scipy_time(residuals, start, "lm"))
        m, s = statistics.median(morlan), statistics.median(lm)
        print(f"  {name:22} Morlan {m * 1e3:8.3f} ms  scipy lm {s * 1e3:8.3f} ms  ratio {s / m:7.2f}"
              f"  (goal {goal})")


def comparison(build, repeat, rounds):
    print("--compare decay (goal < 150 ms on one core); SciPy's multi-start of the decay models over it "
          "(goal >= 20)")
    batch = build + "/src/app/batch/morlan-batch"
    rng = compare_reference.np.random.default_rng(11)
    for example in EXAMPLES:
        command = [batch, str(example), "--run", "normalize", "--compare", "decay"]
        problem = compare_reference.decay_problem(batch, example)
        morlan, multistart = [], []
        for _ in range(rounds):
            morlan += [seconds(command) for _ in range(repeat)]
            multistart.append(compare_reference.decay_multistart(problem, rng)[1])
        m, s = statistics.median(morlan), statistics.median(multistart)
        print(f"  {example.stem:28} {m * 1e3:7.1f} ms  SciPy multi-start {s:7.2f} s  ratio {s / m:6.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="a Release build folder with the benchmark programs and morlan-batch")
    parser.add_argument("--repeat", type=int, default=15, help="processes per figure")
    parser.add_argument("--rounds", type=int, default=5, help="rounds of the SciPy comparison")
    parser.add_argument("--multistart-rounds", type=int, default=1,
                        help="rounds of SciPy's multi-start beside the model comparison (seconds each)")
    args = parser.parse_args()
    print(f"cores in the affinity mask: {len(os.sched_getaffinity(0))}; load average {os.getloadavg()}")
    first_fits(args.build, args.repeat)
    threads(args.build, args.repeat)
    scipy(args.build, args.rounds)
    comparison(args.build, max(3, args.repeat // 3), args.multistart_rounds)
    print(f"load average at the end {os.getloadavg()}")


if __name__ == "__main__":
    main()
