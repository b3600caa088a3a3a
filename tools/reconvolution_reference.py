#!/usr/bin/python3
"""An independent reconvolution fit with SciPy, and the fixture of its answers.

The same model as Morlan's reconvolution fit, written anew from its
definition rather than from the program's recursions:

- the instrument response less its baseline (the mean of the channels more
  than 3 FWHM before its peak when there are at least 10, else of its tail:
  the last quarter, none within 10 FWHM of the peak), scaled to sum 1;
- delayed by s channels through SciPy's monotone cubic (PchipInterpolator)
  of its cumulative sum at the channel edges;
- within each channel a straight line through the channel's mean with the
  slope of its neighbours, convolved with e^(-t/tau) and averaged over each
  channel: kernels from closed forms and, in the excitation's own channel,
  from scipy.integrate.quad, applied by direct convolution;
- with a repetition rate, a train of earlier pulses on a long time axis
  (fftconvolve) instead of a sum of tails;
- m = b + sum_j a_j (IRF_s * E_j) (+ c IRF_s with scatter), over the fit range, fitted by scipy.optimize.least_squares
  (trust region reflective, 3-point Jacobian) on Poisson deviance residuals
  (or Pearson's), the lifetimes' logarithms as parameters; standard errors
  from the Fisher information sum dm dm^T / m at the optimum.

The histograms are simulated here (numpy's generator, Poisson draws of a
Gaussian response and its decay computed on a grid ten times finer).

    /usr/bin/python3 tools/reconvolution_reference.py > tests/fitting/reconvolution_reference.h
    clang-format -i tests/fitting/reconvolution_reference.h

With --bench FILE (a JSON series written by bench's morlan_reconvolution_data)
it times its own fits of that series instead (SciPy's default tolerances and
2-point Jacobian) and prints the median milliseconds per fit and the lifetimes as JSON.
Needs Debian's python3-scipy; not run by CI.
"""
import argparse
import json
import math
import sys
import time

import numpy as np
import scipy
from scipy.integrate import quad
from scipy.interpolate import PchipInterpolator
from scipy.optimize import least_squares
from scipy.signal import fftconvolve


# ---------------------------------------------------------------- the response

def irf_peak(irf):
    peak = int(np.argmax(irf))
    half = irf[peak] / 2
    left, right = 0.0, float(len(irf) - 1)
    for i in range(peak - 1, -1, -1):
        if irf[i] <= half:
            left = i + (half - irf[i]) / (irf[i + 1] - irf[i])
            break
    for i in range(peak + 1, len(irf)):
        if irf[i] <= half:
            right = i - (half - irf[i]) / (irf[i - 1] - irf[i])
            break
    return peak, max(1.0, right - left)


def irf_baseline(irf):
    peak, fwhm = irf_peak(irf)
    before = peak - 3 * fwhm
    if before >= 10:
        return float(np.mean(irf[:int(before)]))
    n = len(irf)
    start = min(int(math.ceil(max(n - n // 4, peak + 10 * fwhm))), n - 1)
    return float(np.mean(irf[start:]))


def shifted(excitation, s):
    n = len(excitation)
    F = np.concatenate(([0.0, 0.0, 0.0], np.cumsum(excitation)))
    F = np.concatenate((F, [F[-1], F[-1]]))
    knots = np.arange(-2.0, n + 3.0)
    spline = PchipInterpolator(knots, F)
    edges = np.clip(np.arange(n + 1) - s, -2.0, n + 2.0)
    return np.diff(spline(edges))


# ---------------------------------------------------------------- the decay

def kernels(a, length):
    """Channel-averaged response (channel units, a = tau / width) of a unit
    constant (A0) and of a unit slope u - 1/2 (A1) in channel 0, at lags 0..length-1."""
    m = np.arange(length, dtype=float)
    later = a * (np.exp(-m / a) - np.exp(-(m + 1) / a))
    A0 = a * math.expm1(1 / a) * later
    A1 = ((a / 2) * (math.exp(1 / a) + 1) - a * a * math.expm1(1 / a)) * later
    A0[0] = a - a * a * -math.expm1(-1 / a)
    A1[0] = quad(lambda u: (u - 0.5) * a * -math.expm1(-(1 - u) / a), 0, 1, epsabs=1e-15, epsrel=1e-12, limit=200)[0]
    return A0, A1


def neighbour_slopes(e):
    padded = np.concatenate(([0.0], e, [0.0]))
    return (padded[2:] - padded[:-2]) / 2


def component(e, a, period_channels):
    n = len(e)
    if period_channels is None:
        A0, A1 = kernels(a, n)
        convolve = np.convolve if n <= 1024 else fftconvolve  # direct sums where they are cheap
        return convolve(e, A0)[:n] + convolve(neighbour_slopes(e), A1)[:n]
    # Earlier pulses until their weight is below 1e-18, on one long axis.
    pulses = int(math.ceil(18 * math.log(10) * a / period_channels)) + 1
    length = pulses * period_channels + n
    train = np.zeros(length)
    slopes = np.zeros(length)
    sigma = neighbour_slopes(e)
    for p in range(pulses + 1):
        train[p * period_channels:p * period_channels + n] = e
        slopes[p * period_channels:p * period_channels + n] = sigma
    A0, A1 = kernels(a, length)
    out = fftconvolve(train, A0)[:length] + fftconvolve(slopes, A1)[:length]
    return out[pulses * period_channels:]


class Model:
    def __init__(self, irf, width, exponentials, rate_mhz, scatter=False):
        self.baseline = irf_baseline(irf)
        e = np.asarray(irf, float) - self.baseline
        self.excitation = e / e.sum()
        self.width = width
        self.K = exponentials
        self.scatter = scatter
        self.period = None
        if rate_mhz:
            period = 1e3 / rate_mhz / width
            self.period = int(round(period))
            assert abs(period - self.period) < 1e-9, "the train needs a whole number of channels per period"

    def __call__(self, x):
        K = self.K
        e = shifted(self.excitation, x[2 * K + 1])
        m = np.full(len(e), x[2 * K])
        for j in range(K):
            m += x[K + j] * component(e, math.exp(x[j]) / self.width, self.period)
        if self.scatter:
            m += x[2 * K + 2] * e
        return m


def residuals(model, y, x, estimator, span):
    m = model(x)[span]
    y = y[span]
    if estimator == "pearson":
        return (m - y) / np.sqrt(m)
    with np.errstate(divide="ignore", invalid="ignore"):
        term = np.where(y > 0, y * np.log(y / m), 0.0)
    D = np.maximum(2 * (m - y + term), 0.0)
    return np.sign(m - y) * np.sqrt(D)


def fit(model, y, x0, estimator, tight=True, span=slice(None)):
    """Tight: the fixture's tolerances and a 3-point Jacobian; else SciPy's defaults."""
    K = model.K
    lower = np.full(len(x0), -np.inf)
    upper = np.full(len(x0), np.inf)
    lower[2 * K] = 0
    if model.scatter:
        lower[2 * K + 2] = 0
    tol = 1e-15 if tight else 1e-8
    r = least_squares(lambda x: residuals(model, y, x, estimator, span), x0, jac="3-point" if tight else "2-point",
                      bounds=(lower, upper),
                      method="trf", x_scale="jac", ftol=tol, xtol=tol, gtol=tol, max_nfev=5000)
    return r.x


def fisher_errors(model, x, span):
    m = model(x)[span]
    J = np.empty((len(m), len(x)))
    for k in range(len(x)):
        h = 1e-6 * max(1.0, abs(x[k]))
        up, down = x.copy(), x.copy()
        up[k] += h
        down[k] -= h
        J[:, k] = (model(up)[span] - model(down)[span]) / (2 * h)
    F = (J / m[:, None]).T @ J
    return np.sqrt(np.diag(np.linalg.inv(F)))


# ---------------------------------------------------------------- the data

def simulate(rng, channels, width, fwhm, centre, lifetimes, amplitudes, counts, background, shift,
             irf_counts, irf_background, rate_mhz, scatter_fraction=0.0, oversampling=10):
    h = width / oversampling
    t = (np.arange(channels * oversampling) + 0.5) * h
    sigma = fwhm / (2 * math.sqrt(2 * math.log(2)))

    def gauss(c):
        return np.exp(-0.5 * ((t - c) / sigma) ** 2)

    irf_fine, exc = gauss(centre), gauss(centre + shift)
    exc /= exc.sum()
    decay = np.zeros_like(t)
    period = 1e3 / rate_mhz if rate_mhz else None
    for tau, a in zip(lifetimes, amplitudes):
        kernel = np.exp(-(t - 0.5 * h) / tau)
        decay += a * fftconvolve(exc, kernel)[:len(t)]
        if period:
            # Earlier pulses: e^(-(t + pT - t_i)/tau) summed over p >= 1 and i.
            Z = np.sum(exc * np.exp((t - 0.5 * h) / tau))
            decay += a * np.exp(-t / tau) * Z / math.expm1(period / tau) * math.exp(0.5 * h / tau)
    decay = np.clip(decay, 0, None)

    def bin_(fine):
        return fine.reshape(channels, oversampling).sum(axis=1)

    expected = bin_(decay) / decay.sum() * counts * (1 - scatter_fraction) + background
    expected += bin_(exc) * counts * scatter_fraction
    irf = bin_(irf_fine) / irf_fine.sum() * irf_counts + irf_background
    return rng.poisson(expected).astype(float), rng.poisson(irf).astype(float)


CASES = [
    dict(name="one exponential, single pulse", seed=11, channels=400, width=0.05, fwhm=0.25, centre=2.0,
         lifetimes=[2.5], amplitudes=[1.0], counts=1e5, background=2.0, shift=0.03, irf_counts=1e6,
         irf_background=0.0, rate_mhz=None, estimator="poisson"),
    dict(name="two exponentials, periodic, response baseline", seed=12, channels=500, width=0.04, fwhm=0.2,
         centre=1.5, lifetimes=[4.0, 1.2], amplitudes=[0.4, 0.6], counts=3e5, background=5.0, shift=-0.02,
         irf_counts=2e6, irf_background=3.0, rate_mhz=40.0, estimator="poisson"),
    dict(name="three exponentials", seed=13, channels=600, width=0.05, fwhm=0.25, centre=2.0,
         lifetimes=[6.0, 2.0, 0.9], amplitudes=[0.2, 0.3, 0.5], counts=2e6, background=3.0, shift=0.0,
         irf_counts=1e7, irf_background=0.0, rate_mhz=None, estimator="poisson"),
    dict(name="one exponential, Pearson's chi-square", seed=11, channels=400, width=0.05, fwhm=0.25,
         centre=2.0, lifetimes=[2.5], amplitudes=[1.0], counts=1e5, background=2.0, shift=0.03, irf_counts=1e6,
         irf_background=0.0, rate_mhz=None, estimator="pearson"),
    dict(name="two exponentials, scatter, a fit range", seed=14, channels=500, width=0.04, fwhm=0.2, centre=2.0,
         lifetimes=[3.0, 0.9], amplitudes=[0.5, 0.5], counts=5e5, background=4.0, shift=0.015, irf_counts=5e6,
         irf_background=0.0, rate_mhz=None, estimator="poisson", scatter_fraction=0.03, range=(20, 460)),
]


def start_values(case, model, y):
    K = len(case["lifetimes"])
    width = case["width"]
    x0 = [math.log(1.15 * tau) for tau in case["lifetimes"]]
    total = y.sum() - case["background"] * len(y)
    weights = np.array(case["amplitudes"]) / sum(case["amplitudes"])
    x0 += [total * w * width / (sum(weights * np.array(case["lifetimes"]))) for w in weights]
    x0 += [case["background"] * 0.8 + 0.1, case["shift"] / width + 0.3]
    if case.get("scatter_fraction"):
        x0 += [0.7 * case["scatter_fraction"] * case["counts"]]
    return np.array(x0)


def report(case):
    rng = np.random.default_rng(case["seed"])
    y, irf = simulate(rng, case["channels"], case["width"], case["fwhm"], case["centre"], case["lifetimes"],
                      case["amplitudes"], case["counts"], case["background"], case["shift"], case["irf_counts"],
                      case["irf_background"], case["rate_mhz"], case.get("scatter_fraction", 0.0))
    K = len(case["lifetimes"])
    scatter = bool(case.get("scatter_fraction"))
    first, last = case.get("range", (0, case["channels"] - 1))
    span = slice(first, last + 1)
    model = Model(irf, case["width"], K, case["rate_mhz"], scatter)
    x = fit(model, y, start_values(case, model, y), case["estimator"], span=span)
    se = fisher_errors(model, x, span)
    order = sorted(range(K), key=lambda j: -x[j])
    tau = [math.exp(x[j]) for j in order]
    a = [x[K + j] for j in order]
    m, ys = model(x)[span], y[span]
    with np.errstate(divide="ignore", invalid="ignore"):
        term = np.where(ys > 0, ys * np.log(ys / m), 0.0)
    deviance = float(np.sum(2 * (m - ys + term)))
    return dict(y=y, irf=irf, baseline=model.baseline, scatter=scatter, first=first, last=last,
                scatter_value=x[2 * K + 2] if scatter else 0.0, tau=tau, amplitudes=[v / sum(a) for v in a],
                tau_se=[tau[i] * se[order[i]] for i in range(K)], shift_ns=x[2 * K + 1] * case["width"],
                background=x[2 * K], deviance=deviance)


def cxx_list(values):
    return "{" + ", ".join(repr(float(v)) for v in values) + "}"


def write_fixture():
    print("// Generated by tools/reconvolution_reference.py with SciPy %s (numpy %s): do not edit." %
          (scipy.__version__, np.__version__))
    print("// Simulated photon-counting histograms and what an independent SciPy reconvolution")
    print("// fit (least_squares on deviance residuals) gives for them.")
    print("#pragma once\n\n#include <vector>\n\nnamespace morlan::reconvolution_reference {\n")
    print("struct Case {\n  const char* name;\n  double channelWidthNs;\n  double repetitionRateMHz;  // 0: single pulse")
    print("  int exponentials;\n  const char* estimator;\n  bool scatter;\n  int first, last;  // the fit range")
    print("  std::vector<double> decay, irf;")
    print("  // SciPy's answer\n  double irfBaseline;\n  std::vector<double> lifetimesNs, amplitudes, lifetimeErrors;")
    print("  double shiftNs, background, scatterCounts, deviance;\n};\n")
    print("// clang-format off")
    print("inline const std::vector<Case> kCases = {")
    for case in CASES:
        r = report(case)
        print("    {%s, %r, %r, %d, %s, %s, %d, %d," % (
            '"' + case["name"] + '"', case["width"], case["rate_mhz"] or 0.0, len(case["lifetimes"]),
            '"' + case["estimator"] + '"', "true" if r["scatter"] else "false", r["first"], r["last"]))
        print("     %s," % ("{" + ", ".join("%d" % v for v in r["y"]) + "}"))
        print("     %s," % ("{" + ", ".join("%d" % v for v in r["irf"]) + "}"))
        print("     %r, %s, %s, %s, %r, %r, %r, %r}," % (
            r["baseline"], cxx_list(r["tau"]), cxx_list(r["amplitudes"]), cxx_list(r["tau_se"]), r["shift_ns"],
            r["background"], r["scatter_value"], r["deviance"]))
    print("};")
    print("// clang-format on\n\n}  // namespace morlan::reconvolution_reference")


def bench(path, rounds):
    with open(path) as f:
        data = json.load(f)
    width, K = data["channelWidthNs"], data["exponentials"]
    irf = np.array(data["irf"], float)
    model = Model(irf, width, K, data.get("repetitionRateMHz"))
    times, lifetimes = [], []
    for _ in range(rounds):
        for decay, start in zip(data["decays"], data["starts"]):
            y = np.array(decay, float)
            begin = time.perf_counter()
            x = fit(model, y, np.array(start, float), "poisson", tight=False)
            times.append(time.perf_counter() - begin)
            lifetimes.append(sorted((math.exp(v) for v in x[:K]), reverse=True))
    per_fit = 1e3 * float(np.median(times))
    print(json.dumps({"ms_per_fit": per_fit, "fits": len(times), "channels": len(irf), "exponentials": K,
                      "lifetimes_ns": lifetimes[:len(data["decays"])]}))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", metavar="FILE", help="time the fits of this JSON series instead")
    parser.add_argument("--rounds", type=int, default=1)
    args = parser.parse_args()
    if args.bench:
        bench(args.bench, args.rounds)
    else:
        write_fixture()


if __name__ == "__main__":
    sys.exit(main())
