#!/usr/bin/python3
"""Local fits from the start-up panel, by SciPy, for the damped solver's test.

For every sheet of tests/workflows/compare_reference.h (Stern-Volmer data of
every model with 1 % noise) and every model in both log modes: SciPy's
least_squares from the start-up panel values (K 50, kq1 1e7, kq2 1e6,
F 0.5), on the slots as the analysis holds them (the constants in log
mode 0, kept at 0 or above; their logarithms in log mode 1), run far past
the panel's tolerance: trust-region reflective, and MINPACK's
Levenberg-Marquardt where it keeps the constants positive; the lower sum.
Also whether that end has a constant beyond the comparison's search bounds
(the minimum then lies at 0 or infinity, where no fit gets in 100
iterations). The test asks the damped solver to reach the comparison's sum
wherever such a local fit from the same start reaches it inside the bounds.

Writes tests/workflows/damped_reference.h. Debian's python3-scipy; not run by CI:
    /usr/bin/python3 tools/damped_reference.py
"""
import math
import pathlib
import re
import subprocess
import sys

import numpy as np
from scipy.optimize import least_squares

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import compare_reference as cr  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent
START = {"K": 50.0, "F": 0.5, "kq1": 1e7, "kq2": 1e6}
# The panel fields each model's slots start from (models 12 and 13 type
# their site rates into kq1 and kq2).
FIELDS = {1: ["kq2"], 2: ["K", "kq1", "kq2"], 3: ["K", "kq2"], 4: ["K", "kq1"], 5: ["K"],
          6: ["K", "kq1", "kq2"], 7: ["K", "kq2"], 8: ["K", "kq1"], 9: ["K"],
          10: ["K", "kq1", "kq2"], 11: ["K", "kq1"], 12: ["F", "kq1", "kq2"], 13: ["F", "kq1"]}


def sheets():
    text = (ROOT / "tests/workflows/compare_reference.h").read_text()
    for m in re.finditer(r"\{(\d+),\s*\{([^}]*)\},\s*\{([^}]*)\},", text):
        strings = lambda s: [float(v) for v in re.findall(r'"([^"]*)"', s)]
        yield int(m.group(1)), np.array(strings(m.group(2))), np.array(strings(m.group(3)))


def local_fit(model, x, y, log_mode):
    start = np.array([START[f] for f in FIELDS[model]])
    kinds = cr.SLOTS[model]

    def constants(z):
        return np.exp(z) if log_mode else z

    def residuals(z):
        with np.errstate(all="ignore"):
            r = cr.relation(model, constants(z), x) - y
        return np.where(np.isfinite(r), r, 1e3)

    z0 = np.log(start) if log_mode else start
    ends = []
    for method in ("trf", "lm"):
        kw = {"bounds": (np.zeros(len(z0)), np.inf)} if method == "trf" and not log_mode else {}
        try:
            fit = least_squares(residuals, z0, method=method, x_scale="jac", xtol=1e-15, ftol=1e-15,
                                gtol=1e-15, max_nfev=5000, **kw)
        except ValueError:
            continue
        if not log_mode and np.any(fit.x < 0):
            continue
        ends.append((float(np.sum(residuals(fit.x) ** 2)), constants(fit.x)))
    s, c = min(ends, key=lambda e: e[0])
    inside = all(cr.BOUNDS[k][0] <= v <= cr.BOUNDS[k][1] for k, v in zip(kinds, c))
    return s, not inside


def main():
    out = ["// Written by tools/damped_reference.py: per sheet of compare_reference.h,",
           "// model and log mode, the residual sum SciPy's least_squares reaches from",
           "// the start-up panel values, and whether a constant ends beyond the",
           "// comparison's search bounds there (its minimum lies at 0 or infinity).",
           "#pragma once", "", "namespace morlan::test {", "",
           "struct LocalFit {", "  double sum[2];       // by log mode", "  bool onBound[2];", "};", "",
           "// [sheet][model], model 0 unused.",
           "inline constexpr LocalFit kLocalFits[][14] = {"]
    for model, x, phi in sheets():
        y = phi[0] / phi
        row = ["{0, 0}, {false, false}"]
        for m in range(1, 14):
            fits = [local_fit(m, x, y, log_mode) for log_mode in (0, 1)]
            row.append("{%r, %r}, {%s, %s}" % (fits[0][0], fits[1][0], str(fits[0][1]).lower(),
                                              str(fits[1][1]).lower()))
        out.append("    {" + ", ".join("{" + r + "}" for r in row) + "},")
    out += ["};", "", "}  // namespace morlan::test", ""]
    path = ROOT / "tests/workflows/damped_reference.h"
    path.write_text("\n".join(out))
    subprocess.run(["clang-format", "-i", str(path)], check=True)


if __name__ == "__main__":
    main()
