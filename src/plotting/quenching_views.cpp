#include "plotting/quenching_views.h"

#include <algorithm>
#include <cmath>

#include "plotting/figure_builder.h"

namespace morlan {
namespace {

bool Finite(const FigurePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::string Number(double v) { return TickText(v, 0); }

// "M⁻¹" or "M⁻²" in the figure's unit.
std::string Inverse(ConcentrationUnit unit, int power) {
  return ConcentrationUnitText(unit) + (power == 2 ? "⁻²" : "⁻¹");
}

// The points of one ratio against [Q] (M), finite ones only.
std::vector<FigurePoint> RatioPoints(const QuenchingData& d, const std::vector<double>& ratio) {
  std::vector<FigurePoint> points;
  const std::size_t n = std::min(d.concentration.size(), ratio.size());
  for (std::size_t i = 0; i < n; ++i)
    if (std::isfinite(d.concentration[i]) && std::isfinite(ratio[i]))
      points.push_back({d.concentration[i], ratio[i]});
  return points;
}

// The line from x = 0 to the largest x of the points.
std::vector<FigurePoint> LineOver(const StraightLine& line, const std::vector<FigurePoint>& points) {
  if (!line.ok || points.empty()) return {};
  double right = 0;
  for (const FigurePoint& p : points) right = std::max(right, p.x);
  return {{0, line.intercept}, {right, line.intercept + line.slope * right}};
}

Figure IntensityLifetimeView(const Figure& sv) {
  Figure f;
  f.kind = FigureKind::IntensityLifetime;
  f.unit = sv.unit;
  const double factor = ConcentrationFactor(sv.unit);
  const std::pair<const char*, const std::vector<double>*> ratios[] = {{"I₀/I", &sv.quenching.intensityRatio},
                                                                       {"τ₀/τ", &sv.quenching.lifetimeRatio}};
  for (const auto& [name, values] : ratios) {
    FigureSeries series;
    f.seriesNames.push_back(name);
    series.markers = RatioPoints(sv.quenching, *values);
    const StraightLine line = FitLineThroughOne(series.markers);
    series.curve = LineOver(line, series.markers);
    if (line.ok)
      f.notes.push_back(std::string(name) + ": slope " + Number(line.slope / factor) + " " +
                        Inverse(sv.unit, 1));
    f.series.push_back(std::move(series));
  }
  return f;
}

Figure ApparentConstantView(const Figure& sv) {
  Figure f;
  f.kind = FigureKind::ApparentConstant;
  f.unit = sv.unit;
  const double factor = ConcentrationFactor(sv.unit);
  FigureSeries series;
  f.seriesNames = {"(I₀/I − 1)/[Q]"};
  for (const FigurePoint& p : RatioPoints(sv.quenching, sv.quenching.intensityRatio))
    if (p.x > 0) series.markers.push_back({p.x, (p.y - 1) / p.x});
  const StraightLine line = FitStraightLine(series.markers);
  series.curve = LineOver(line, series.markers);
  if (line.ok) {
    f.notes.push_back("a + b[Q]: a = " + Number(line.intercept / factor) + " " + Inverse(sv.unit, 1));
    f.notes.push_back("b = " + Number(line.slope / (factor * factor)) + " " + Inverse(sv.unit, 2));
  }
  f.series.push_back(std::move(series));
  return f;
}

Figure ModifiedSternVolmerView(const Figure& sv) {
  Figure f;
  f.kind = FigureKind::ModifiedSternVolmer;
  f.unit = sv.unit;
  const double factor = ConcentrationFactor(sv.unit);
  FigureSeries series;
  f.seriesNames = {"I₀/(I₀ − I)"};
  for (const FigurePoint& p : RatioPoints(sv.quenching, sv.quenching.intensityRatio))
    if (p.x > 0 && p.y > 1) series.markers.push_back({1 / p.x, p.y / (p.y - 1)});
  const ModifiedSternVolmerFit fit = FitModifiedSternVolmer(sv.quenching);
  series.curve = LineOver(fit.line, series.markers);
  if (fit.ok) {
    // Above 1 (beyond the four digits shown) the line is not that of an
    // accessible fraction: an upward curved Stern-Volmer plot gives it.
    const bool aboveOne = fit.fa > 1.0005;
    f.notes.push_back("fa = " + Number(fit.fa) + (aboveOne ? " (above 1: no accessible fraction)" : ""));
    f.notes.push_back("Ka = " + Number(fit.Ka / factor) + " " + Inverse(sv.unit, 1));
  } else if (fit.line.ok) {
    f.notes.push_back("no fraction: the line's intercept or slope is not positive");
  }
  if (std::isfinite(sv.quenching.twoSiteF))
    f.notes.push_back("two-site fit: F = " + Number(sv.quenching.twoSiteF) +
                      ", fa = 1/(1 + F) = " + Number(TwoSiteFraction(sv.quenching.twoSiteF)));
  f.series.push_back(std::move(series));
  return f;
}

}  // namespace

StraightLine FitStraightLine(const std::vector<FigurePoint>& points) {
  double n = 0, mx = 0, my = 0;
  for (const FigurePoint& p : points)
    if (Finite(p)) {
      ++n;
      mx += p.x;
      my += p.y;
    }
  StraightLine line;
  if (n < 2) return line;
  mx /= n;
  my /= n;
  double sxx = 0, sxy = 0;
  for (const FigurePoint& p : points)
    if (Finite(p)) {
      sxx += (p.x - mx) * (p.x - mx);
      sxy += (p.x - mx) * (p.y - my);
    }
  if (!(sxx > 0)) return line;
  line.slope = sxy / sxx;
  line.intercept = my - line.slope * mx;
  line.ok = std::isfinite(line.slope) && std::isfinite(line.intercept);
  return line;
}

StraightLine FitLineThroughOne(const std::vector<FigurePoint>& points) {
  double sxx = 0, sxy = 0;
  for (const FigurePoint& p : points)
    if (Finite(p)) {
      sxx += p.x * p.x;
      sxy += p.x * (p.y - 1);
    }
  StraightLine line;
  line.intercept = 1;
  if (!(sxx > 0)) return line;
  line.slope = sxy / sxx;
  line.ok = std::isfinite(line.slope);
  return line;
}

ModifiedSternVolmerFit FitModifiedSternVolmer(const QuenchingData& data) {
  std::vector<FigurePoint> points;
  for (const FigurePoint& p : RatioPoints(data, data.intensityRatio))
    if (p.x > 0 && p.y > 1) points.push_back({1 / p.x, p.y / (p.y - 1)});
  ModifiedSternVolmerFit fit;
  fit.line = FitStraightLine(points);
  if (!fit.line.ok || !(fit.line.intercept > 0) || !(fit.line.slope > 0)) return fit;
  fit.fa = 1 / fit.line.intercept;
  fit.Ka = fit.line.intercept / fit.line.slope;
  fit.ok = std::isfinite(fit.fa) && std::isfinite(fit.Ka);
  return fit;
}

double TwoSiteFraction(double F) { return 1 / (1 + F); }

bool IsQuenchingView(FigureKind kind) {
  return std::find(std::begin(kQuenchingViews), std::end(kQuenchingViews), kind) != std::end(kQuenchingViews);
}

std::string QuenchingViewName(FigureKind view) {
  switch (view) {
    case FigureKind::IntensityLifetime:
      return "I₀/I and τ₀/τ";
    case FigureKind::ApparentConstant:
      return "Apparent constant (I₀/I − 1)/[Q]";
    case FigureKind::ModifiedSternVolmer:
      return "Modified Stern-Volmer";
    default:
      return "Stern-Volmer";
  }
}

std::string QuenchingViewFileName(FigureKind view) {
  switch (view) {
    case FigureKind::IntensityLifetime:
      return "lifetimes";
    case FigureKind::ApparentConstant:
      return "apparent-constant";
    case FigureKind::ModifiedSternVolmer:
      return "modified-stern-volmer";
    default:
      return "stern-volmer";
  }
}

Figure QuenchingView(const Figure& sternVolmer, FigureKind view) {
  if (sternVolmer.kind != FigureKind::SternVolmer) return {};
  switch (view) {
    case FigureKind::IntensityLifetime:
      return IntensityLifetimeView(sternVolmer);
    case FigureKind::ApparentConstant:
      return ApparentConstantView(sternVolmer);
    case FigureKind::ModifiedSternVolmer:
      return ModifiedSternVolmerView(sternVolmer);
    default:
      return {};
  }
}

}  // namespace morlan
