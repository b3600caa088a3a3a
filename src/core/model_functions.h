// The fitted models as the plot and table builders see them. The two
// analyzers implement these; the builders take them by reference, so the
// plotting layer needs nothing of the fitting layer.
#pragma once

#include "core/worksheet.h"

namespace morlan {

class DecayModelFunction {
 public:
  virtual ~DecayModelFunction() = default;
  // log10 of the model intensity at sample i of `column` (time from
  // column 1, concentration from `column`).
  virtual double f(int i, const DataColumn& column) = 0;
  // log10 of the model intensity at time t (s) and concentration Q (M).
  virtual double getfvalue(double t, double Q) = 0;
};

class SternVolmerModelFunction {
 public:
  virtual ~SternVolmerModelFunction() = default;
  // The model's I0/I at total quencher concentration x (M).
  virtual double getfvalue(double x) = 0;
};

}  // namespace morlan
