#include "plotting/plot_builders.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/elementary.h"
#include "core/number_text.h"
#include "plotting/decay_curves.h"
#include "plotting/plot_style.h"

namespace morlan {
namespace {

constexpr double kDecayLeftMargin = 10;       // a tenth of the time range
constexpr double kSternVolmerLeftMargin = 5;  // a fifth of the concentration range
constexpr double kSternVolmerHeadroom = 1.1;
constexpr int kSternVolmerSegments = 20;

const DataColumn& Column(const Worksheet& ws, int j) { return ws.DataColumns[static_cast<std::size_t>(j)]; }
DataColumn& Column(Worksheet& ws, int j) { return ws.DataColumns[static_cast<std::size_t>(j)]; }

double CommonTime(const Worksheet& ws, int k) { return Column(ws, 1).Time[static_cast<std::size_t>(k)]; }

// The last sample of the fitted curves and deviations: the one before
// column 1's LastPoint, inside the curve arrays.
int LastFittedSample(const Worksheet& ws) { return std::min(Column(ws, 1).LastPoint - 1, kCurvePoints - 1); }

// A figure of one series per data column, with the plot settings of `ws`.
Figure ColumnFigure(const Worksheet& ws, FigureKind kind) {
  Figure f;
  f.kind = kind;
  f.nanoseconds = ws.settings.TimeScale == 1;
  f.logIntensity = ws.settings.IntensityScale == 1;
  f.unit = ws.settings.ShownConcentrationUnit;
  const int count = BuilderColumnCount(ws);
  for (int j = 1; j <= count; ++j) f.series.push_back({Column(ws, j).Qtotal, {}, {}, {}});
  return f;
}

// The figure's series of column j, when the figure still is of `kind`.
FigureSeries* SeriesOf(Graph& g, FigureKind kind, int j) {
  if (g.PlotFigure().kind != kind || j > static_cast<int>(g.PlotFigure().series.size())) return nullptr;
  return &g.EditFigure().series[static_cast<std::size_t>(j - 1)];
}

}  // namespace

void PlotDecayCurves(const PlotTargets& t) {
  const Worksheet& ws = t.ws;
  Graph& g = t.Graph1;
  g.SetTitle("Decay Curves");
  double bottom = Log10(ws.FitRegion);
  if (!(bottom < 0)) bottom = -1;
  g.View(-ws.TimeMax / kDecayLeftMargin, 0, ws.TimeMax, bottom);
  g.Axis(GridStep(0, ws.TimeMax), 1, 1);
  Figure figure = ColumnFigure(ws, FigureKind::Decay);
  const int count = BuilderColumnCount(ws);
  for (int j = 1; j <= count; ++j) {
    const Colour colour = MarkerColour(j, count);
    const DataColumn& c = Column(ws, j);
    for (int k = 0; k <= kLastMarkerSample; ++k) {
      const double y = c.LogI[static_cast<std::size_t>(k)];
      g.VCircle(CommonTime(ws, k), y, kDecayMarkerRadius, colour, 0);
      figure.series[static_cast<std::size_t>(j - 1)].markers.push_back({CommonTime(ws, k), y});
    }
  }
  g.SetFigure(std::move(figure));
}

void DrawFittedDecayCurves(const PlotTargets& t, DecayModelFunction& decay) {
  Worksheet& ws = t.ws;
  Graph& g = t.Graph1;
  const int count = BuilderColumnCount(ws);
  const int last = LastFittedSample(ws);
  for (int j = 1; j <= count; ++j) {
    const Colour colour = LineColour(j, count);
    DataColumn& c = Column(ws, j);
    double y = decay.getfvalue(CommonTime(ws, 0), c.Qtotal);
    c.FitLogI[0] = y;
    double penX = 0;
    double penY = y;
    std::vector<FigurePoint> curve{{0, y}};
    for (int k = 1; k <= last; ++k) {
      const double x = CommonTime(ws, k);
      y = decay.getfvalue(x, c.Qtotal);
      g.VLine(penX, penY, x, y, colour);
      c.FitLogI[static_cast<std::size_t>(k)] = y;
      penX = x;
      penY = y;
      curve.push_back({x, y});
    }
    if (FigureSeries* series = SeriesOf(g, FigureKind::Decay, j)) series->curve = std::move(curve);
  }
}

void PlotDecayDeviation(const PlotTargets& t, DecayModelFunction& decay) {
  const Worksheet& ws = t.ws;
  Graph& g = t.Graph2;
  g.SetTitle("Deviation from fitting curves(%)");
  g.View(-ws.TimeMax / kDecayLeftMargin, 100, ws.TimeMax, -100);
  g.Axis(GridStep(0, ws.TimeMax), 25, 0);
  Figure figure = ColumnFigure(ws, FigureKind::Deviation);
  const int count = BuilderColumnCount(ws);
  const int last = LastFittedSample(ws);
  for (int j = 1; j <= count; ++j) {
    const Colour colour = MarkerColour(j, count);
    const DataColumn& c = Column(ws, j);
    for (int k = 1; k <= last; ++k) {
      const double d = Pow(10.0, c.LogI[static_cast<std::size_t>(k)] - decay.f(k, c) + 2) - 100;
      g.VCircle(CommonTime(ws, k), d, kDecayMarkerRadius, colour, 0);
      figure.series[static_cast<std::size_t>(j - 1)].markers.push_back({CommonTime(ws, k), d});
    }
  }
  g.SetFigure(std::move(figure));
}

void PlotSternVolmer(const PlotTargets& t) {
  const Worksheet& ws = t.ws;
  Graph& g = t.Graph2;
  g.SetTitle("Stern-Volmer Plot");
  const double right = kSternVolmerHeadroom * ws.QtotalMax;
  const double top = kSternVolmerHeadroom * ws.PhiRatioMax;
  g.View(-ws.QtotalMax / kSternVolmerLeftMargin, top, right, -ws.PhiRatioMax / 2);
  g.Axis(GridStep(0, right), GridStep(0, top), 0);
  Figure figure = ColumnFigure(ws, FigureKind::SternVolmer);
  FigureSeries points;
  const int count = BuilderColumnCount(ws);
  for (int j = 1; j <= count; ++j) {
    const DataColumn& c = Column(ws, j);
    g.VCircle(c.Qtotal, c.PhiRatio, kSternVolmerMarkerRadius, kSternVolmerRed, 0);
    points.markers.push_back({c.Qtotal, c.PhiRatio});
    figure.quenching.concentration.push_back(c.Qtotal);
    figure.quenching.intensityRatio.push_back(c.PhiRatio);
  }
  figure.series = {std::move(points)};
  g.SetFigure(std::move(figure));
}

void DrawSternVolmerCurve(const PlotTargets& t, SternVolmerModelFunction& sternVolmer) {
  const double qMax = t.ws.QtotalMax;
  const double s = qMax / kSternVolmerSegments;
  if (!(s > 0) || !std::isfinite(s + qMax)) return;
  double penX = 0;
  double penY = sternVolmer.getfvalue(0);
  std::vector<FigurePoint> curve{{0, penY}};
  for (double q = s; q <= s + qMax; q += s) {
    const double y = sternVolmer.getfvalue(q);
    t.Graph2.VLine(penX, penY, q, y, kSternVolmerRed);
    penX = q;
    penY = y;
    curve.push_back({q, y});
  }
  if (FigureSeries* series = SeriesOf(t.Graph2, FigureKind::SternVolmer, 1)) {
    std::vector<FigurePoint> residuals;
    for (const FigurePoint& p : series->markers) residuals.push_back({p.x, p.y - sternVolmer.getfvalue(p.x)});
    series->curve = std::move(curve);
    t.Graph2.EditFigure().residuals = std::move(residuals);
  }
}

}  // namespace morlan
