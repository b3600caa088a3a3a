// Reference problems of the NIST Statistical Reference Datasets for
// nonlinear regression (StRD), with their certified values: the data,
// the starting values, the certified estimates with their standard
// deviations, and the certified residual sum of squares.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace morlan::nist {

struct Problem {
  std::string name;
  std::vector<double> x, y;
  std::vector<double> start1, start2;
  std::vector<double> certified;    // certified estimates b1, b2, ...
  std::vector<double> certifiedSd;  // their certified standard deviations
  double certifiedRss = 0;          // certified residual sum of squares
  std::function<double(const std::vector<double>& b, double x)> model;
};

// Lower difficulty: y = b1 (1 - exp(-b2 x)).
inline Problem Misra1a() {
  return {"Misra1a",
          {77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0},
          {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78},
          {500, 0.0001},
          {250, 0.0005},
          {2.3894212918E+02, 5.5015643181E-04},
          {2.7070075241E+00, 7.2668688436E-06},
          1.2455138894E-01,
          [](const std::vector<double>& b, double x) { return b[0] * (1 - std::exp(-b[1] * x)); }};
}

// Higher difficulty, same model on six points.
inline Problem BoxBOD() {
  return {"BoxBOD",
          {1, 2, 3, 5, 7, 10},
          {109, 149, 149, 191, 213, 224},
          {1, 1},
          {100, 0.75},
          {2.1380940889E+02, 5.4723748542E-01},
          {1.2354515176E+01, 1.0455993237E-01},
          1.1680088766E+03,
          [](const std::vector<double>& b, double x) { return b[0] * (1 - std::exp(-b[1] * x)); }};
}

// Higher difficulty: y = b1 (x² + x b2) / (x² + x b3 + b4).
inline Problem MGH09() {
  return {"MGH09",
          {4.0, 2.0, 1.0, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625},
          {1.957000E-01, 1.947000E-01, 1.735000E-01, 1.600000E-01, 8.440000E-02, 6.270000E-02, 4.560000E-02,
           3.420000E-02, 3.230000E-02, 2.350000E-02, 2.460000E-02},
          {25, 39, 41.5, 39},
          {0.25, 0.39, 0.415, 0.39},
          {1.9280693458E-01, 1.9128232873E-01, 1.2305650693E-01, 1.3606233068E-01},
          {1.1435312227E-02, 1.9633220911E-01, 8.0842031232E-02, 9.0025542308E-02},
          3.0750560385E-04,
          [](const std::vector<double>& b, double x) {
            return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]);
          }};
}

}  // namespace morlan::nist
