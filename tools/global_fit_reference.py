#!/usr/bin/python3
"""An independent global fit of a quenching model to the raw decays of a
concentration series with SciPy, and the fixture of its answers.

Shared with Morlan by definition, so that agreement is meaningful: the
response's baseline, its delay by a monotone cubic of its cumulative sum
and the channel-averaged convolution of a straight line per channel with
each exponential (taken from tools/reconvolution_reference.py, which writes
them anew from their definitions), and the parametrisation: ln tau of the
unquenched probe, the logarithms of the model's constants, per curve ln
scale, background and shift in channels.

Independent: each model's decay law, written here from its definition as
a sum of exponentials at every concentration (free quencher from the 1:1
complex equilibrium, the two sites' populations from F); the Poisson
likelihood over every channel of every curve, minimised by
scipy.optimize.least_squares (trust region reflective, 3-point Jacobian)
on deviance residuals; the standard errors from the Fisher information
sum dm dm^T / m at the optimum (the reference's differences); the histograms, simulated here (numpy's
generator, a Gaussian response and the decay law on a grid ten times finer).

    /usr/bin/python3 tools/global_fit_reference.py > tests/fitting/global_fit_reference.h
    clang-format -i tests/fitting/global_fit_reference.h

With --comparison it compares the mechanisms instead, as an independent
side of Morlan's raw comparison: on series simulated from several models
(a few draws each), every model with a decay law fitted globally from its
own start (a one-exponential fit of each curve, then the best points of a
grid of constants of its own) and ranked by AICc on the deviance, with
Akaike weights and the likelihood-ratio tests of the nested pairs. Each
law's kernels are summed before one convolution per curve (the same sum,
by linearity), and the Jacobian steps every curve's own slot of one kind
at once (a curve does not see another's):

    /usr/bin/python3 tools/global_fit_reference.py --comparison > tests/fitting/raw_comparison_reference.h
    clang-format -i tests/fitting/raw_comparison_reference.h

Needs Debian's python3-scipy; not run by CI.
"""
import argparse
import math
import multiprocessing
import sys

import numpy as np
import scipy
from scipy.optimize import least_squares
from scipy.stats import chi2

from reconvolution_reference import component, fisher_errors, irf_baseline, neighbour_slopes, shifted, simulate


# ---------------------------------------------------------------- the decay laws

def free_quencher(K, Cp, Q):
    """The free quencher Qf of K = C / (Qf (Cp - C)), C = Q - Qf: the positive root, in the form
    that does not cancel (b + sqrt(...) loses every digit where K Q is large and b < 0)."""
    b = 1 + K * (Cp - Q)
    root = math.sqrt(b * b + 4 * K * Q)
    return 2 * Q / (b + root) if b >= 0 else (root - b) / (2 * K)


def law(model, p, Cp, k0, Q):
    """(weight, rate in s-1) of each exponential; one unquenched component of rate k0."""
    if model == 1:  # collisional: kq Q added to the rate
        return [(1.0, k0 + p[0] * Q)]
    if model == 2:  # 1:1 complex of K, decaying at k0 + kq1; the free probe quenched by the free quencher
        K, kq1, kq2 = p
        Qf = free_quencher(K, Cp, Q)
        bound = K * Qf / (1 + K * Qf)
        return [(1 - bound, k0 + kq2 * Qf), (bound, k0 + kq1)]
    if model == 12:  # two sites, populations 1 : F, each quenched collisionally
        F, kqa, kqb = p
        return [(1 / (1 + F), k0 + kqa * Q), (F / (1 + F), k0 + kqb * Q)]
    if model == 3:  # the free quencher's collisions only
        K, kq2 = p
        return [(1.0, k0 + kq2 * free_quencher(K, Cp, Q))]
    if model == 4:  # the complex decays at k0 + kq1, the free probe unquenched
        K, kq1 = p
        KQf = K * free_quencher(K, Cp, Q)
        return [(1 / (1 + KQf), k0), (KQf / (1 + KQf), k0 + kq1)]
    if model in (6, 7, 8):  # sphere of action: a quencher within it with probability 1 - e^(-K Q)
        E = math.exp(-p[0] * Q)
        if model == 6:
            return [(E, k0 + p[2] * E * Q), (1 - E, k0 + p[1])]
        if model == 7:
            return [(1.0, k0 + p[1] * E * Q)]
        return [(E, k0), (1 - E, k0 + p[1])]
    if model in (10, 11):  # n quenchers near the probe, Poisson of mean K Q, each adding kq1
        K, kq1 = p[0], p[1]
        lam = K * Q
        E = math.exp(-lam)
        terms = [(E, k0 + p[2] * E * Q if model == 10 else k0)]
        total, n, factorial = E, 1, 1.0
        while True:
            factorial *= n
            terms.append((lam ** n * E / factorial, k0 + n * kq1))
            total += terms[-1][0]
            n += 1
            if not (lam ** n <= 1e200 and total < (0.99 if model == 10 else 0.95)):
                break
        return [(w, r) for w, r in terms if w != 0]
    if model == 13:  # two sites, the second unquenched
        F, kq = p
        return [(1 / (1 + F), k0 + kq * Q), (F / (1 + F), k0)]
    raise ValueError(model)


# ---------------------------------------------------------------- the global fit

class Series:
    def __init__(self, case, decays, irfs):
        self.case = case
        self.y = [np.asarray(d, float) for d in decays]
        self.excitations = []
        for irf in irfs:
            e = np.asarray(irf, float) - irf_baseline(irf)
            self.excitations.append(e / e.sum())
        self.constants = len(case["truth"])
        self.curves = len(case["concentrations"])

    def curve(self, x, c):
        width = self.case["width"]
        base = 1 + self.constants + 3 * c
        k0 = 1e9 / math.exp(x[0])
        p = [math.exp(v) for v in x[1:1 + self.constants]]
        e = shifted(self.excitations[c], x[base + 2])
        m = np.zeros(len(e))
        for weight, rate in law(self.case["model"], p, self.case["cp"], k0, self.case["concentrations"][c]):
            m += weight * component(e, 1e9 / rate / width, None)
        return x[base + 1] + math.exp(x[base]) * m

    def model(self, x):
        return np.concatenate([self.curve(x, c) for c in range(self.curves)])

    def data(self):
        return np.concatenate(self.y)


def deviance_terms(y, m):
    with np.errstate(divide="ignore", invalid="ignore"):
        term = np.where(y > 0, y * np.log(y / m), 0.0)
    return np.maximum(2 * (m - y + term), 0.0)


def fit(series, x0):
    y = series.data()

    def residuals(x):
        m = series.model(x)
        return np.sign(m - y) * np.sqrt(deviance_terms(y, m))

    lower = np.full(len(x0), -np.inf)
    upper = np.full(len(x0), np.inf)
    for c in range(series.curves):
        lower[1 + series.constants + 3 * c + 1] = 0
    r = least_squares(residuals, x0, jac="3-point", bounds=(lower, upper), method="trf", x_scale="jac",
                      ftol=1e-15, xtol=1e-15, gtol=1e-15, max_nfev=5000)
    return r.x


# ---------------------------------------------------------------- the data

CASES = [
    dict(name="dynamic", model=1, truth=[5e9], cp=5e-5, concentrations=[0, 0.02, 0.05, 0.1], seed=21,
         channels=400, width=0.05, tau=5.0, counts=3e5, background=2.0, shift=0.01),
    dict(name="static and dynamic", model=2, truth=[20.0, 5e8, 3e9], cp=5e-5,
         concentrations=[0, 0.02, 0.05, 0.1, 0.2], seed=22, channels=400, width=0.05, tau=5.0, counts=3e5,
         background=2.0, shift=-0.02),
    dict(name="two sites", model=12, truth=[0.5, 1e10, 1e9], cp=5e-5, concentrations=[0, 0.02, 0.05, 0.1, 0.2],
         seed=23, channels=400, width=0.05, tau=5.0, counts=3e5, background=3.0, shift=0.0),
]


def report(case):
    rng = np.random.default_rng(case["seed"])
    decays, irfs = [], []
    k0 = 1e9 / case["tau"]
    for Q in case["concentrations"]:
        terms = law(case["model"], case["truth"], case["cp"], k0, Q)
        y, irf = simulate(rng, case["channels"], case["width"], 0.25, 2.0, [1e9 / r for _, r in terms],
                          [w for w, _ in terms], case["counts"], case["background"], case["shift"], 1e6, 0.0, None)
        decays.append(y)
        irfs.append(irf)
    series = Series(case, decays, irfs)
    # Start off the truth; each scale from the counts above the background.
    x0 = [math.log(1.05 * case["tau"])] + [math.log(0.9 * v) for v in case["truth"]]
    for c, y in enumerate(series.y):
        x0 += [0.0, 0.8 * case["background"], case["shift"] / case["width"] + 0.2]
    x0 = np.array(x0)
    for c, y in enumerate(series.y):
        base = 1 + series.constants + 3 * c
        x0[base] = math.log((y.sum() - x0[base + 1] * len(y)) / (series.curve(x0, c) - x0[base + 1]).sum())
    x = fit(series, x0)
    se = fisher_errors(series.model, x, slice(None))
    y = series.data()
    deviance = float(np.sum(deviance_terms(y, series.model(x))))
    constants = [math.exp(v) for v in x[1:1 + series.constants]]
    return dict(decays=decays, irfs=irfs, tau=math.exp(x[0]), tau_se=math.exp(x[0]) * se[0], constants=constants,
                constant_se=[constants[i] * se[1 + i] for i in range(series.constants)], deviance=deviance,
                backgrounds=[x[1 + series.constants + 3 * c + 1] for c in range(series.curves)],
                shifts_ns=[x[1 + series.constants + 3 * c + 2] * case["width"] for c in range(series.curves)])


def cxx_list(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


def counts_list(histograms):
    return "{" + ", ".join("{" + ", ".join("%d" % v for v in h) + "}" for h in histograms) + "}"


def write_fixture():
    print("// Generated by tools/global_fit_reference.py with SciPy %s (numpy %s): do not edit." %
          (scipy.__version__, np.__version__))
    print("// Simulated concentration series and what an independent SciPy global fit of the")
    print("// model's decay law (least_squares on deviance residuals) gives for them.")
    print("#pragma once\n\n#include <vector>\n\nnamespace morlan::global_fit_reference {\n")
    print("struct Case {\n  const char* name;\n  int model;\n  double probeConcentration;\n  double channelWidthNs;")
    print("  std::vector<double> concentrations;\n  std::vector<std::vector<double>> decays, irfs;")
    print("  // SciPy's answer\n  double lifetimeNs, lifetimeError;\n  std::vector<double> constants, errors;")
    print("  std::vector<double> backgrounds, shiftsNs;\n  double deviance;\n};\n")
    print("// clang-format off")
    print("inline const std::vector<Case> kCases = {")
    for case in CASES:
        r = report(case)
        print("    {%s, %d, %r, %r, %s," % ('"' + case["name"] + '"', case["model"], case["cp"], case["width"],
                                          cxx_list(case["concentrations"])))
        print("     %s," % counts_list(r["decays"]))
        print("     %s," % counts_list(r["irfs"]))
        print("     %r, %r, %s, %s, %s, %s, %r}," % (r["tau"], r["tau_se"], cxx_list(r["constants"]),
                                                   cxx_list(r["constant_se"]), cxx_list(r["backgrounds"]),
                                                   cxx_list(r["shifts_ns"]), r["deviance"]))
    print("};")
    print("// clang-format on\n\n}  // namespace morlan::global_fit_reference")


# ---------------------------------------------------------------- the comparison of the mechanisms

# The models with a decay law, the kinds of their constants (slot 1..3) and
# the nested pairs (smaller, larger: the larger's special case).
CONSTANTS = {1: "q", 2: "Kpq", 3: "Kq", 4: "Kp", 6: "Kpq", 7: "Kq", 8: "Kp", 10: "Kpq", 11: "Kp", 12: "Fqq",
             13: "Fq"}
NESTED = [(4, 2), (8, 6), (11, 10), (13, 12), (1, 7)]
# This side's own grid of starting constants, by kind: K, F, kq1 (p), kq2 (q).
GRID = {"K": [0.1, 1.0, 10.0, 100.0, 1000.0], "F": [0.2, 1.0, 5.0], "p": [1e7, 1e8, 1e9, 1e10],
        "q": [5e8, 2e9, 8e9, 3e10]}
CONSTANT_LOW, CONSTANT_HIGH = math.log(1e-8), math.log(1e15)
# Gauss-Legendre nodes on [0, 1] for the slope's response in its own channel.
NODES, NODE_WEIGHTS = np.polynomial.legendre.leggauss(40)
NODES, NODE_WEIGHTS = (NODES + 1) / 2, NODE_WEIGHTS / 2


def summed_kernels(weights, a, n):
    """sum_t w_t A0(a_t) and sum_t w_t A1(a_t) at lags 0..n-1 (a = tau / width): the kernels of
    tools/reconvolution_reference.py, in a form that stays finite for tau far below the width,
    the own channel's slope by Gauss-Legendre quadrature."""
    a = np.asarray(a, float)[:, None]
    w = np.asarray(weights, float)
    E = -np.expm1(-1 / a)  # 1 - e^(-1/a)
    m = np.arange(n, dtype=float)[None, :]
    decay = np.exp(-np.maximum(m - 1, 0) / a)
    A0 = a * a * E * E * decay
    A1 = a * E * decay * ((a / 2) * (2 - E) - a * a * E)
    A0[:, 0] = (a - a * a * E)[:, 0]
    u = NODES[None, :]
    A1[:, 0] = np.sum(NODE_WEIGHTS[None, :] * (u - 0.5) * a * -np.expm1(-(1 - u) / a), axis=1)
    return w @ A0, w @ A1


class Mechanisms:
    """A series fitted with any model: x = ln tau, the constants' logarithms, then per curve ln scale,
    background and shift (channels); one unquenched exponential, the single-pulse form."""

    def __init__(self, case, decays, irf):
        self.case = case
        self.y = [np.asarray(d, float) for d in decays]
        e = np.asarray(irf, float) - irf_baseline(irf)
        self.excitation = e / e.sum()
        self.curves = len(decays)
        self.n = len(decays[0])

    def law(self, model, x, c, constants):
        p = [math.exp(v) for v in x[1:1 + constants]]
        k0 = 1e9 / math.exp(x[0])
        terms = law(model, p, self.case["cp"], k0, self.case["concentrations"][c])
        e = shifted(self.excitation, x[1 + constants + 3 * c + 2])
        K0, K1 = summed_kernels([w for w, _ in terms], [1e9 / r / self.case["width"] for _, r in terms], self.n)
        return np.convolve(e, K0)[:self.n] + np.convolve(neighbour_slopes(e), K1)[:self.n]

    def curve(self, model, x, c, constants):
        base = 1 + constants + 3 * c
        return x[base + 1] + math.exp(x[base]) * self.law(model, x, c, constants)

    def model(self, model, x):
        constants = len(CONSTANTS[model])
        return np.concatenate([self.curve(model, x, c, constants) for c in range(self.curves)])


def deviance_residuals(y, m):
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.sign(m - y) * np.sqrt(deviance_terms(y, m))


def grouped_jacobian(f, x, shared, curves, per):
    """Central differences; the curves' own slots of one kind (offset 0, 1, 2 after `shared`) stepped
    together, as each moves its own curve's channels only."""
    J = np.zeros((curves * per, len(x)))
    groups = [[k] for k in range(shared)] + [[shared + 3 * c + kind for c in range(curves)] for kind in range(3)]
    for group in groups:
        up, down = x.copy(), x.copy()
        h = {k: 1e-6 * max(1.0, abs(x[k])) for k in group}
        for k in group:
            up[k] += h[k]
            down[k] -= h[k]
        d = f(up) - f(down)
        for k in group:
            rows = slice((k - shared) // 3 * per, ((k - shared) // 3 + 1) * per) if k >= shared else slice(None)
            J[rows, k] = d[rows] / (2 * h[k])
    return J


def bounds_of(series, constants):
    lower = np.full(1 + constants + 3 * series.curves, -np.inf)
    upper = np.full(len(lower), np.inf)
    lower[0], upper[0] = math.log(series.case["width"] / 10), math.log(100 * series.case["width"] * series.n)
    lower[1:1 + constants], upper[1:1 + constants] = CONSTANT_LOW, CONSTANT_HIGH
    for c in range(series.curves):
        base = 1 + constants + 3 * c
        lower[base + 1] = 0
        lower[base + 2], upper[base + 2] = -series.n / 2, series.n / 2
    return lower, upper


def fit_model(series, model, x0):
    constants = len(CONSTANTS[model])
    y = np.concatenate(series.y)
    lower, upper = bounds_of(series, constants)
    x0 = np.clip(x0, lower, upper)

    def residuals(x):
        return deviance_residuals(y, series.model(model, x))

    def jacobian(x):
        return grouped_jacobian(residuals, x, 1 + constants, series.curves, series.n)

    r = least_squares(residuals, x0, jac=jacobian, bounds=(lower, upper), method="trf", x_scale="jac",
                      ftol=1e-12, xtol=1e-12, gtol=1e-12, max_nfev=400)
    return r.x, float(np.sum(deviance_terms(y, series.model(model, r.x)))), r.status > 0


def curve_starts(series):
    """Each curve fitted alone with one exponential: ln tau, ln scale, background, shift."""
    width, n = series.case["width"], series.n
    starts = []
    for y in series.y:
        peak = int(np.argmax(y))
        background = max(float(np.median(y[:max(5, peak // 2)])), 0.0)
        after = np.arange(peak, n)
        above = np.clip(y[after] - background, 0, None)
        tau = max(float(np.sum((after - peak) * above) / np.sum(above)), 1.0) * width

        def model(v):
            e = shifted(series.excitation, v[3])
            K0, K1 = summed_kernels([1.0], [math.exp(v[0]) / width], n)
            return v[2] + math.exp(v[1]) * (np.convolve(e, K0)[:n] + np.convolve(neighbour_slopes(e), K1)[:n])

        x = np.array([math.log(tau), 0.0, background, 0.0])
        x[1] = math.log(max(y.sum() - background * n, 1.0) / (model(x) - background).sum())
        r = least_squares(lambda v: deviance_residuals(y, model(v)), x, jac="3-point",
                          bounds=([-np.inf, -np.inf, 0, -n / 2], [np.inf, np.inf, np.inf, n / 2]), method="trf",
                          x_scale="jac", ftol=1e-10, xtol=1e-10, gtol=1e-10, max_nfev=200)
        starts.append(r.x)
    return starts


def compare(series, starts):
    """Every model's best fit from the best three points of its grid, ranked by AICc on the deviance."""
    rows = {}
    y = np.concatenate(series.y)
    for model, kinds in CONSTANTS.items():
        constants = len(kinds)
        base = np.zeros(1 + constants + 3 * series.curves)
        base[0] = starts[0][0]
        for c in range(series.curves):
            base[1 + constants + 3 * c:1 + constants + 3 * c + 3] = starts[c][1:4]
        points = []
        for values in np.array(np.meshgrid(*[GRID[k] for k in kinds])).T.reshape(-1, constants):
            x = base.copy()
            x[1:1 + constants] = np.log(values)
            for c in range(series.curves):
                b = 1 + constants + 3 * c
                law_ = series.law(model, x, c, constants)
                x[b] = math.log(max(series.y[c].sum() - x[b + 1] * series.n, 1.0) / max(law_.sum(), 1e-300))
            with np.errstate(all="ignore"):
                d = float(np.sum(deviance_terms(y, series.model(model, x))))
            if math.isfinite(d):
                points.append((d, x))
        points.sort(key=lambda t: t[0])
        best = None
        for _, x0 in points[:3]:
            x, d, converged = fit_model(series, model, x0)
            if best is None or d < best[1]:
                best = (x, d, converged)
        x, d, converged = best
        p = len(x)
        n = len(y)
        rows[model] = dict(deviance=d, converged=converged, p=p,
                           aicc=d + 2 * p + 2 * p * (p + 1) / (n - p - 1),
                           constants=[math.exp(v) for v in x[1:1 + constants]])
    lowest = min(r["aicc"] for r in rows.values())
    total = sum(math.exp(-(r["aicc"] - lowest) / 2) for r in rows.values())
    for r in rows.values():
        r["delta"] = r["aicc"] - lowest
        r["weight"] = math.exp(-r["delta"] / 2) / total
    tests = []
    for smaller, larger in NESTED:
        statistic = max(0.0, rows[smaller]["deviance"] - rows[larger]["deviance"])
        df = rows[larger]["p"] - rows[smaller]["p"]
        tests.append(dict(smaller=smaller, larger=larger, statistic=statistic, df=df, p=float(chi2.sf(statistic, df))))
    return rows, tests


# Several true models, a few draws each: five concentrations, 3e5 counts per
# curve, one response for the series.
COMPARISON_SERIES = [
    ("dynamic", 1, [5e9]),
    ("static and dynamic", 2, [20.0, 5e8, 3e9]),
    ("static, a complex lifetime", 4, [20.0, 5e8]),
    ("sphere of action with collisions", 6, [5.0, 1e9, 3e9]),
    ("sphere of action", 8, [5.0, 1e9]),
    ("two sites", 12, [0.5, 1e10, 1e9]),
]
DRAWS = 4


def comparison_case(index):
    np.seterr(all="ignore")  # a trial point may leave the law's range; its deviance is then not finite
    name, model, truth = COMPARISON_SERIES[index // DRAWS]
    draw = index % DRAWS
    case = dict(name="%s %d" % (name, draw + 1), model=model, truth=truth, cp=5e-5,
                concentrations=[0, 0.02, 0.05, 0.1, 0.2], seed=1000 + 10 * index, channels=400, width=0.05,
                tau=5.0, counts=3e5, background=2.0, shift=0.01)
    rng = np.random.default_rng(case["seed"])
    decays, irf = [], None
    for Q in case["concentrations"]:
        terms = law(model, truth, case["cp"], 1e9 / case["tau"], Q)
        y, response = simulate(rng, case["channels"], case["width"], 0.25, 2.0, [1e9 / r for _, r in terms],
                               [w for w, _ in terms], case["counts"], case["background"], case["shift"], 1e6, 0.0,
                               None)
        decays.append(y)
        irf = response if irf is None else irf
    series = Mechanisms(case, decays, irf)
    rows, tests = compare(series, curve_starts(series))
    return case, decays, irf, rows, tests


def write_comparison_fixture():
    with multiprocessing.Pool(6) as pool:
        results = pool.map(comparison_case, range(len(COMPARISON_SERIES) * DRAWS))
    print("// Generated by tools/global_fit_reference.py --comparison with SciPy %s (numpy %s): do not edit." %
          (scipy.__version__, np.__version__))
    print("// Simulated concentration series and how an independent SciPy global fit of every")
    print("// model with a decay law ranks the mechanisms on them.")
    print("#pragma once\n\n#include <vector>\n\nnamespace morlan::raw_comparison_reference {\n")
    print("struct Model {\n  int model;\n  double deviance;\n  bool converged;\n  double deltaAicc, weight;\n};")
    print("struct Nested {\n  int smaller, larger;\n  double statistic;\n  int df;\n  double p;\n};")
    print("struct Series {\n  const char* name;\n  int model;  // the one it was made from")
    print("  std::vector<double> truth;\n  double probeConcentration, channelWidthNs;")
    print("  std::vector<double> concentrations;\n  std::vector<std::vector<double>> decays;")
    print("  std::vector<double> irf;  // for every curve\n  // SciPy's answer")
    print("  std::vector<Model> models;\n  std::vector<Nested> nested;\n};\n")
    print("// clang-format off")
    print("inline const std::vector<Series> kSeries = {")
    for case, decays, irf, rows, tests in results:
        print("    {%s, %d, %s, %r, %r, %s," % ('"' + case["name"] + '"', case["model"], cxx_list(case["truth"]),
                                             case["cp"], case["width"], cxx_list(case["concentrations"])))
        print("     %s," % counts_list(decays))
        print("     %s," % counts_list([irf])[1:-1])
        print("     {%s}," % ", ".join("{%d, %r, %s, %r, %r}" % (m, r["deviance"], "true" if r["converged"] else "false",
                                                              r["delta"], r["weight"]) for m, r in rows.items()))
        print("     {%s}}," % ", ".join("{%d, %d, %r, %d, %r}" % (t["smaller"], t["larger"], t["statistic"], t["df"],
                                                               t["p"]) for t in tests))
    print("};")
    print("// clang-format on\n\n}  // namespace morlan::raw_comparison_reference")
    for case, _, _, rows, _ in results:
        truth = rows[case["model"]]
        print("%-40s truth dAICc %8.2f  first %2d" % (case["name"], truth["delta"],
                                                     min(rows, key=lambda m: rows[m]["aicc"])), file=sys.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--comparison", action="store_true", help="the fixture of the raw comparison")
    sys.exit(write_comparison_fixture() if parser.parse_args().comparison else write_fixture())
