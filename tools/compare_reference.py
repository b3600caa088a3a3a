#!/usr/bin/python3
"""An independent check of `morlan-batch --compare sv` on synthetic data,
and of `--compare decay` on documents.

Writes Stern-Volmer documents of every model (ten concentrations 0..45 mM,
1 % normal noise on each intensity, several draws), runs the comparison on
each, and fits every model again with SciPy's least_squares from many
random starts in the logarithms of the constants. Prints, per document, the
models whose comparison sum lies above SciPy's lowest by more than 1e-6
relative, and whether the true model is first or within ΔAICc 2 by either.

Not run by CI (it takes minutes). Debian's python3-scipy:
    /usr/bin/python3 tools/compare_reference.py build/src/app/batch/morlan-batch [draws]
With --fixture it also writes tests/workflows/compare_reference.h: the typed
sheets and SciPy's lowest sums, which compare_command_test.cpp checks every
model of the comparison against.

With --decay DOCUMENT... it compares the decay curves instead: each
document normalized by morlan-batch (its table of curves read back from
--csv), every model with a decay law fitted by SciPy from many random starts
on the same log10 residuals, and the comparison's sums and SciPy's lowest
printed side by side with the time each took:
    /usr/bin/python3 tools/compare_reference.py build/src/app/batch/morlan-batch --decay examples/*.mrl
bench/goals.py times the same SciPy multi-start against the comparison.
"""
import csv
import json
import math
import pathlib
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import least_squares

TAU0 = 5e-9
CP = 50e-6
# K, F and rate-constant bounds of the comparison's search, widened by the
# factor its descent may leave them by.
BOUNDS = {"K": (1e-5, 1e9), "F": (1e-6, 1e6), "k": (1.0, 1e15)}
SLOTS = {1: "k", 2: "Kkk", 3: "Kk", 4: "Kk", 5: "K", 6: "Kkk", 7: "Kk", 8: "Kk",
         9: "K", 10: "Kkk", 11: "Kk", 12: "Fkk", 13: "Fk"}
TRUTHS = {1: [5e9], 2: [50, 1e7, 2e9], 3: [12, 3e9], 4: [50, 1e8], 5: [40],
          6: [10, 1e8, 3e9], 7: [12, 3e9], 8: [10, 1e8], 9: [20], 10: [10, 1e8, 3e9],
          11: [10, 1e8], 12: [0.5, 1e9, 8e9], 13: [0.5, 3e9]}


def relation(model, c, x):
    t = TAU0
    if model == 1:
        return 1 + c[0] * t * x
    if 2 <= model <= 5:
        K = c[0]
        B = 1 - K * x + K * CP
        qf = (-B + np.sqrt(B ** 2 + 4 * K * x)) / (2 * K)
        if model == 2:
            kq1, kq2 = c[1], c[2]
            a = (1 + K * qf) * (1 + kq2 * t * qf)
            return a / (1 + K * qf * (1 + kq2 * t * qf) / (1 + kq1 * t))
        if model == 3:
            return (1 + K * qf) * (1 + c[1] * t * qf)
        if model == 4:
            return (1 + K * qf) / (1 + K * qf / (1 + c[1] * t))
        return 1 + K * qf
    if 6 <= model <= 11:
        K = c[0]
        E = 1 + K * CP
        X = np.exp(-K * x / E)
        if model == 6:
            kq1, kq2 = c[1], c[2]
            return (E + kq2 * t * x) * (1 + kq1 * t) / (E + kq2 * t * x + t * (kq1 * E - kq2 * x) * X)
        if model == 7:
            return (1 + c[1] * t * x / E) * np.exp(K * x / E)
        if model == 8:
            return (1 + c[1] * t) / (1 + c[1] * t * X)
        if model == 9:
            return np.exp(K * x / E)
        if model == 10:
            kq1, kq2 = c[1], c[2]
            return (1 + kq2 * t * x / E) / (1 + kq2 * t * x * (1 - X) / E - K * kq1 * t * x / E)
        return 1 / (1 - K * c[1] * t * x / E)
    f = 1 / (1 + c[0])
    g = 1 - f
    kq1 = c[1]
    if model == 12:
        kq2 = c[2]
        return (1 + kq1 * t * x) * (1 + kq2 * t * x) / (1 + (g * kq1 + f * kq2) * t * x)
    return (1 + kq1 * t * x) / (1 + g * kq1 * t * x)


def document(model, phi, x):
    lines = ["Morlan File", "kq1=1e+7", "kq2=1e+6", "K=50", "F=0.5", "Cp=50e-6", "s=0.82",
             "Iteration=100", "residual=0.0001", f"Model= {model} ", "FitRegion=1e-3",
             "Rows= 11 ", "Cols= 21 ", "logmode= 1 ", "Assessmentmode= 1 ", "Table"]
    rows = [[""] * 21 for _ in range(10)]  # the sheet rows 1..10 of an 11-row sheet
    for c in range(len(x)):
        rows[0][c] = repr(float(x[c]))
        rows[8][c] = repr(float(phi[c]))
    rows[1][0], rows[2][0], rows[3][0] = "1", "1", "5"
    lines += ["\t".join(r) for r in rows]
    return "\r\n".join(lines) + "\r\n"


def best_sum(model, x, y, rng, starts=60):
    kinds = SLOTS[model]
    low = np.log([BOUNDS[k][0] for k in kinds])
    high = np.log([BOUNDS[k][1] for k in kinds])

    def residuals(logc):
        with np.errstate(all="ignore"):
            r = relation(model, np.exp(logc), x) - y
        return np.where(np.isfinite(r), r, 1e3)

    best = math.inf
    for _ in range(starts):
        start = rng.uniform(low + 3 * math.log(10), high - 3 * math.log(10))
        try:
            fit = least_squares(residuals, start, bounds=(low, high), xtol=1e-15, ftol=1e-15,
                                gtol=1e-15, max_nfev=2000)
        except ValueError:
            continue
        s = float(np.sum(residuals(fit.x) ** 2))
        best = min(best, s)
    return best


# The decay models' constants by model (p1, p2, p3 as the models read them).
DECAY_SLOTS = {1: "k", 2: "Kkk", 3: "Kk", 4: "Kk", 6: "Kkk", 7: "Kk", 8: "Kk", 10: "Kkk", 11: "Kk",
               12: "Fkk", 13: "Fk"}
# The Poisson series of models 10 and 11 ends once its probabilities cover this
# much, or once lambda^n passes 1e200.
COVERAGE = {10: 0.99, 11: 0.95}


def free_quencher(K, cp, Q):
    u = 1 - K * Q + K * cp
    return (-u + math.sqrt(u * u + 4 * K * Q)) / (2 * K)


def poisson_weights(lam, E, coverage):
    weights, c, n, factorial = [], E, 1, 1.0
    power = lam
    while True:
        P = power * E / factorial
        weights.append(P)
        c += P
        n += 1
        factorial *= n
        power = math.pow(lam, n)
        if not (power <= 1e200 and c < coverage):
            return weights


def decay_intensity(model, p, cp, ref, t, Q):
    """I(t, Q) of a decay model at the times t (s), ref = [(A, rate), ...]."""
    with np.errstate(all="ignore"):
        I = np.zeros_like(t)
        if model == 1:
            for A, k in ref:
                I += A * np.exp(-(k + p[0] * Q) * t)
        elif model in (2, 4):
            qf = free_quencher(p[0], cp, Q)
            bound = p[0] * qf
            for A, k in ref:
                e1 = np.exp(-(k + p[2] * qf) * t) if model == 2 else np.exp(-k * t)
                I += A / (1 + bound) * (e1 + bound * np.exp(-(k + p[1]) * t))
        elif model == 3:
            qf = free_quencher(p[0], cp, Q)
            for A, k in ref:
                I += A * np.exp(-(k + p[1] * qf) * t)
        elif model in (6, 8):
            E = math.exp(-p[0] * Q)
            for A, k in ref:
                e1 = np.exp(-(k + p[2] * E * Q) * t) if model == 6 else np.exp(-k * t)
                I += A * (E * e1 + (1 - E) * np.exp(-(k + p[1]) * t))
        elif model == 7:
            qd = math.exp(-p[0] * Q) * Q
            for A, k in ref:
                I += A * np.exp(-(k + p[1] * qd) * t)
        elif model in (10, 11):
            E = math.exp(-p[0] * Q)
            weights = [] if E == 0 else poisson_weights(p[0] * Q, E, COVERAGE[model])
            for A, k in ref:
                s = E * np.exp(-(k + p[2] * E * Q) * t if model == 10 else -k * t)
                for n, P in enumerate(weights, start=1):
                    if P != 0:
                        s = s + P * np.exp(-(k + n * p[1]) * t)
                I += A * s
        elif model in (12, 13) and len(ref) in (1, 2):
            w1 = 1 / (p[0] + 1)
            k1 = ref[0][1]
            k2 = ref[-1][1]
            site2 = np.exp(-(k2 + p[2] * Q) * t) if model == 12 else np.exp(-k2 * t)
            I = w1 * np.exp(-(k1 + p[1] * Q) * t) + (1 - w1) * site2
        return I


def read_document(path):
    """The panel fields and the sheet (rows of cells) of a .mrl document."""
    lines = pathlib.Path(path).read_bytes().decode("latin-1").replace("\r", "").split("\n")
    table = lines.index("Table")
    fields = dict(line.split("=", 1) for line in lines[1:table] if "=" in line)
    return fields, [line.split("\t") for line in lines[table + 1:]]


def decay_problem(batch, path):
    """The decay curves the comparison fits: the times of morlan-batch's
    normalized table, each column's curve rebuilt from its components on the
    sheet at as many points as the comparison fits (its table shows one
    fewer), the reference's components (column 1) and the probe
    concentration."""
    fields, rows = read_document(path)

    def components(c):  # amplitudes normalized to a sum of 1, lifetimes in s
        count = int(rows[1][c])
        A = [float(rows[2 * j][c]) for j in range(1, count + 1)]
        return [(a / sum(A), float(rows[2 * j + 1][c]) * 1e-9) for j, a in enumerate(A, start=1)]

    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([batch, str(path), "--run", "normalize", "--csv", tmp], check=True, capture_output=True)
        with open(pathlib.Path(tmp) / "SpreadSheet1.csv", newline="") as f:
            table = list(csv.reader(f))
    out = subprocess.run([batch, "--json", str(path), "--run", "normalize", "--compare", "decay", "--models", "1"],
                         check=True, capture_output=True, text=True).stdout
    fitted = json.loads(out)["comparison"]["models"][0]["n"]
    heads = table[0][2:]
    points = fitted // len(heads)
    assert points * len(heads) == fitted, "columns of different lengths"
    step = float(table[2][0]) * 1e-9
    t = np.array([i * step for i in range(points)])
    columns = []
    for c, head in enumerate(heads, start=2):
        I = sum(A * np.exp(-t / tau) for A, tau in components(c - 1))
        shown = np.array([math.log10(float(r[c])) for r in table[1:]])
        assert np.allclose(np.log10(I[:len(shown)]), shown, rtol=1e-9, atol=1e-12), f"column {c} differs"
        columns.append((float(head.split("=")[1].split()[0]), np.log10(I)))
    ref = [(A, 1 / tau) for A, tau in components(0)]
    return {"t": t, "columns": columns, "ref": ref, "cp": float(fields["Cp"])}


def decay_residuals(model, problem):
    t, ref, cp = problem["t"], problem["ref"], problem["cp"]

    def residuals(logc):
        c = np.exp(logc)
        parts = []
        for Q, logI in problem["columns"]:
            I = decay_intensity(model, c, cp, ref, t, Q)
            with np.errstate(all="ignore"):
                parts.append(np.where(I > 0, np.log10(np.where(I > 0, I, 1)), np.where(np.isnan(I), I, 0)) - logI)
        r = np.concatenate(parts)
        return np.where(np.isfinite(r), r, 1e3)

    return residuals


def best_decay_sum(model, problem, rng, starts=60):
    """The lowest sum SciPy's least_squares reaches from `starts` random starts
    (in the logarithms of the constants, within the search's bounds)."""
    kinds = DECAY_SLOTS[model]
    low = np.log([BOUNDS[k][0] for k in kinds])
    high = np.log([BOUNDS[k][1] for k in kinds])
    residuals = decay_residuals(model, problem)
    best = math.inf
    for _ in range(starts):
        start = rng.uniform(low + 3 * math.log(10), high - 3 * math.log(10))
        try:
            fit = least_squares(residuals, start, bounds=(low, high), xtol=1e-15, ftol=1e-15,
                                gtol=1e-15, max_nfev=2000)
        except ValueError:
            continue
        best = min(best, float(np.sum(residuals(fit.x) ** 2)))
    return best


def decay_multistart(problem, rng, models=None, starts=60):
    """SciPy's lowest sum of every decay model, and the seconds it took."""
    begin = time.perf_counter()
    sums = {m: best_decay_sum(m, problem, rng, starts) for m in (models or DECAY_SLOTS)}
    return sums, time.perf_counter() - begin


def compare_decay(batch, documents):
    rng = np.random.default_rng(11)
    for path in documents:
        begin = time.perf_counter()
        out = subprocess.run([batch, "--json", str(path), "--run", "normalize", "--compare", "decay"],
                             check=True, capture_output=True, text=True).stdout
        ours = time.perf_counter() - begin
        problem = decay_problem(batch, path)
        theirs, seconds = decay_multistart(problem, rng)
        print(f"{pathlib.Path(path).name}: comparison {ours:.3f} s, SciPy multi-start {seconds:.2f} s")
        for m in json.loads(out)["comparison"]["models"]:
            c = [m["constants"][k] for k in m["constants"]]
            again = float(np.sum(decay_residuals(m["model"], problem)(np.log(c)) ** 2))
            mark = "  above SciPy's" if m["sse"] > theirs[m["model"]] * (1 + 1e-6) else ""
            print(f"  model {m['model']:2}  comparison S {m['sse']:.10g} (here {again:.10g})"
                  f"  SciPy {theirs[m['model']]:.10g}{mark}")


def aicc(s, n, p):
    return n * math.log(s / n) + 2 * p + 2 * p * (p + 1) / (n - p - 1)


def write_fixture(path, cases):
    out = ["// Written by tools/compare_reference.py --fixture: Stern-Volmer sheets of",
           "// every model with 1 % noise on each intensity, and per model the lowest",
           "// residual sum SciPy's least_squares finds from many starts (0: none).",
           "#pragma once", "", "#include <array>", "", "namespace morlan::test {", "",
           "struct ReferenceSheet {", "  int model;", "  std::array<const char*, 10> conc, phi;",
           "  std::array<double, 14> minimum;  // by model number", "};", "",
           "inline constexpr ReferenceSheet kReferenceSheets[] = {"]
    for model, conc, phi, minima in cases:
        texts = lambda v: ", ".join(f'"{t}"' for t in v)
        sums = ", ".join(repr(minima.get(m, 0.0)) for m in range(14))
        out.append(f"    {{{model}, {{{texts(conc)}}},\n     {{{texts(phi)}}},\n     {{{sums}}}}},")
    out += ["};", "", "}  // namespace morlan::test", ""]
    pathlib.Path(path).write_text("\n".join(out))
    subprocess.run(["clang-format", "-i", str(path)], check=True)


def main():
    if "--decay" in sys.argv:
        at = sys.argv.index("--decay")
        compare_decay(sys.argv[1], sys.argv[at + 1:])
        return
    args = [a for a in sys.argv[1:] if a != "--fixture"]
    batch = args[0]
    draws = int(args[1]) if len(args) > 1 else 2
    cases = []
    rng = np.random.default_rng(7)
    x = np.array([0.005 * c for c in range(10)])
    missed = 0
    true_ok = {"morlan": 0, "scipy": 0}
    documents = 0
    with tempfile.TemporaryDirectory() as tmp:
        for model, truth in TRUTHS.items():
            for draw in range(draws):
                ratio = relation(model, np.array(truth, dtype=float), x)
                phi = (1 / ratio) * (1 + 0.01 * rng.standard_normal(len(x)))
                phi[0] = 1.0
                path = pathlib.Path(tmp) / f"m{model}-{draw}.mrl"
                path.write_bytes(document(model, phi, x).encode())
                out = subprocess.run([batch, "--json", "--compare", "sv", str(path)], check=True,
                                     capture_output=True, text=True).stdout
                models = json.loads(out)["comparison"]["models"]
                y = phi[0] / phi
                documents += 1
                ours, theirs = {}, {}
                for m in models:
                    ours[m["model"]] = m["sse"]
                    theirs[m["model"]] = best_sum(m["model"], x, y, rng)
                    if m["sse"] > theirs[m["model"]] * (1 + 1e-6):
                        missed += 1
                        print(f"data of model {model} draw {draw}: model {m['model']} "
                              f"S {m['sse']:.6g} against {theirs[m['model']]:.6g}")
                cases.append((model, [repr(float(v)) for v in x], [repr(float(v)) for v in phi], theirs))
                n = len(x)
                for name, sums in (("morlan", ours), ("scipy", theirs)):
                    crit = {k: aicc(s, n, len(SLOTS[k])) for k, s in sums.items() if s > 0}
                    lowest = min(crit.values())
                    if model in crit and crit[model] - lowest <= 2:
                        true_ok[name] += 1
    if "--fixture" in sys.argv:
        write_fixture(pathlib.Path(__file__).resolve().parent.parent / "tests/workflows/compare_reference.h", cases)
    print(f"{documents} documents; models whose comparison sum lies above SciPy's: {missed}")
    print(f"true model first or within dAICc 2: comparison {true_ok['morlan']}, "
          f"SciPy sums {true_ok['scipy']}")


if __name__ == "__main__":
    main()
