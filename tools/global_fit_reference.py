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

Needs Debian's python3-scipy; not run by CI.
"""
import math
import sys

import numpy as np
import scipy
from scipy.optimize import least_squares

from reconvolution_reference import component, fisher_errors, irf_baseline, shifted, simulate


# ---------------------------------------------------------------- the decay laws

def free_quencher(K, Cp, Q):
    """The free quencher Qf of K = C / (Qf (Cp - C)), C = Q - Qf: the positive root."""
    b = 1 + K * (Cp - Q)
    return 2 * Q / (b + math.sqrt(b * b + 4 * K * Q))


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


if __name__ == "__main__":
    sys.exit(write_fixture())
