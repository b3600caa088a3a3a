// Figures of a table of data ranges, and the checks every drawn figure must
// pass: no two texts overlap, everything stays on the surface, labels and
// legend stay off the plot areas, linear axes have 4 to 8 labelled ticks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plotting/figure.h"
#include "plotting/figure_builder.h"

namespace morlan::test {

struct FigureCase {
  std::string name;
  Figure figure;
};

// Decays exp(-t / tau) of `columns` columns, faster with each, sampled 49
// times down to the level `floor`, with fitted curves.
inline Figure DecayFigure(double tau, double floor, int columns, bool logIntensity, bool nanoseconds = true) {
  Figure f;
  f.kind = FigureKind::Decay;
  f.logIntensity = logIntensity;
  f.nanoseconds = nanoseconds;
  const double end = -std::log(floor) * tau;
  for (int j = 0; j < columns; ++j) {
    FigureSeries s;
    s.concentration = j * 0.0025;
    const double rate = (1 + 2.0 * j / std::max(columns - 1, 1)) / tau;  // up to three times faster
    for (int k = 0; k <= 48; ++k) {
      const double t = end * k / 50;
      s.markers.push_back({t, -rate * t / std::log(10.0)});
      s.curve.push_back({t, -rate * t / std::log(10.0) * 1.001});
    }
    f.series.push_back(std::move(s));
  }
  return f;
}

inline Figure DeviationFigure(double tau, int columns, double amplitude) {
  Figure f = DecayFigure(tau, 1e-3, columns, false);
  f.kind = FigureKind::Deviation;
  for (auto& s : f.series) {
    s.curve.clear();
    for (std::size_t k = 0; k < s.markers.size(); ++k)
      s.markers[k].y = amplitude * std::sin(0.7 * static_cast<double>(k));
  }
  return f;
}

// Ratios from 1 up to `top` over 0 .. qMax, the fit a little off.
inline Figure SternVolmerFigure(double qMax, double top, int points) {
  Figure f;
  f.kind = FigureKind::SternVolmer;
  FigureSeries s;
  const auto ratio = [&](double q) { return 1 + (top - 1) * q / qMax; };
  for (int i = 0; i < points; ++i) {
    const double q = qMax * i / (points - 1);
    const double y = ratio(q) * (1 + 1e-4 * std::sin(3.0 * i));
    s.markers.push_back({q, y});
    f.residuals.push_back({q, y - ratio(q)});
  }
  for (int i = 0; i <= 21; ++i) s.curve.push_back({1.05 * qMax * i / 21, ratio(1.05 * qMax * i / 21)});
  f.series.push_back(std::move(s));
  return f;
}

// A global fit's figure: `columns` decays of 1e4 counts at their peak over
// `channels` channels of 50 ps, each with its fit and residuals of about 1.
inline Figure GlobalDecayFigure(int columns, int channels) {
  Figure f;
  f.kind = FigureKind::GlobalDecay;
  for (int j = 0; j < columns; ++j) {
    FigureSeries s;
    s.concentration = j * 0.02;
    const double tau = 5e-9 / (1 + j);
    for (int k = 0; k < channels; ++k) {
      const double t = (k + 0.5) * 5e-11;
      const double m = 1e4 * std::exp(-t / tau) + 2;
      const double noise = std::sin(1.7 * k + j);
      s.markers.push_back({t, std::log10(m + noise * std::sqrt(m))});
      s.curve.push_back({t, std::log10(m)});
      s.residuals.push_back({t, noise * (k % 97 == 0 ? 4.5 : 1.0)});
    }
    f.series.push_back(std::move(s));
  }
  return f;
}

inline std::vector<FigureCase> FigureCases() {
  std::vector<FigureCase> cases;
  for (const double tau : {1e-9, 2e-8, 1e-6})
    for (const int columns : {1, 5, 20})
      for (const bool log : {false, true})
        cases.push_back({"decay tau " + std::to_string(tau) + " columns " + std::to_string(columns) +
                             (log ? " log10" : " I"),
                         DecayFigure(tau, 1e-3, columns, log)});
  cases.push_back({"decay in seconds", DecayFigure(5e-9, 1e-2, 4, false, false)});
  cases.push_back({"decay of one decade", DecayFigure(5e-9, 0.1, 3, false)});
  for (const int columns : {1, 20}) cases.push_back({"deviation", DeviationFigure(5e-9, columns, 3)});
  cases.push_back({"deviation tiny", DeviationFigure(1e-6, 6, 1e-3)});
  cases.push_back({"Stern-Volmer 1 to 1.01", SternVolmerFigure(0.05, 1.01, 6)});
  cases.push_back({"Stern-Volmer 1 to 100", SternVolmerFigure(2.0, 100, 12)});
  cases.push_back({"Stern-Volmer millimolar", SternVolmerFigure(0.004, 3, 20)});
  return cases;
}

inline bool Overlap(const FigureBox& a, const FigureBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline std::string Describe(const FigureText& t) {
  return "\"" + t.text + "\" at " + std::to_string(t.box.left) + "," + std::to_string(t.box.top) + " - " +
         std::to_string(t.box.right) + "," + std::to_string(t.box.bottom);
}

inline void ExpectCleanLayout(const FigureLayout& layout, double width, double height, bool hasLegend) {
  ASSERT_FALSE(layout.plots.empty());
  std::vector<FigureText> texts = layout.tickLabels;
  texts.insert(texts.end(), layout.titles.begin(), layout.titles.end());
  texts.insert(texts.end(), layout.legend.begin(), layout.legend.end());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const FigureBox& b = texts[i].box;
    EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height)
        << Describe(texts[i]) << " leaves the " << width << " x " << height << " surface";
    for (std::size_t j = i + 1; j < texts.size(); ++j)
      EXPECT_FALSE(Overlap(b, texts[j].box)) << Describe(texts[i]) << " overlaps " << Describe(texts[j]);
  }
  for (const FigureBox& plot : layout.plots) {
    for (const FigureText& t : layout.tickLabels)
      EXPECT_FALSE(Overlap(t.box, plot)) << Describe(t) << " on the plot";
    for (const FigureText& t : layout.titles)
      EXPECT_FALSE(Overlap(t.box, plot)) << Describe(t) << " on the plot";
    if (hasLegend) {
      for (const FigureText& t : layout.legend)
        EXPECT_FALSE(Overlap(t.box, plot)) << Describe(t) << " on the plot";
    }
  }
  for (const int n : layout.linearTickCounts) {
    EXPECT_GE(n, 4);
    EXPECT_LE(n, 8);
  }
}

}  // namespace morlan::test
