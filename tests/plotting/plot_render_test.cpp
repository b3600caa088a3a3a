// Renders the three plots a chemist sees into QImages, checks by sampling
// pixels that markers and lines stand where the data put them, and writes
// each plot as PNG and SVG into the working folder for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fake_models.h"
#include "plotting/plot_builders.h"
#include "plotting/plot_style.h"
#include "ui/surface/qimage_surface.h"

namespace morlan {
namespace {

constexpr int kChannelTol = 8;  // lines are drawn in their exact colour

struct Pixel {
  int x;
  int y;
};

// The device pixel at the centre of the surface pixel that (x, y) falls in.
Pixel At(const Graph& g, const QImageSurface& s, double x, double y) {
  const double tpp = s.TwipsPerPixel();
  const int ratio = s.PixelRatio();
  const auto device = [&](float twips) {
    return static_cast<int>(std::floor(static_cast<double>(twips) / tpp)) * ratio + ratio / 2;
  };
  return {device(g.VtoWX(x)), device(g.VtoWY(y))};
}

bool Near(QRgb p, Colour c, int tol) {
  return std::abs(qRed(p) - RedOf(c)) <= tol && std::abs(qGreen(p) - GreenOf(c)) <= tol &&
         std::abs(qBlue(p) - BlueOf(c)) <= tol;
}

// True when a pixel within `radius` of `at` has colour `c`.
bool InkNear(const QImage& image, Pixel at, Colour c, int radius, int tol = kChannelTol) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const QPoint p(at.x + dx, at.y + dy);
      if (image.rect().contains(p) && Near(image.pixel(p), c, tol)) return true;
    }
  return false;
}

double Distance(Pixel a, Pixel b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Marker {
  Pixel at;
  Colour colour;
};

// The markers that no later marker covers (drawn later, within `clear`
// pixels): their centre pixel must show their own colour.
int CheckUncoveredMarkers(const QImage& image, const std::vector<Marker>& markers, double clear) {
  int checked = 0;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    bool covered = false;
    for (std::size_t k = i + 1; k < markers.size() && !covered; ++k)
      covered = Distance(markers[i].at, markers[k].at) < clear;
    if (covered || !image.rect().contains(markers[i].at.x, markers[i].at.y)) continue;
    EXPECT_TRUE(Near(image.pixel(markers[i].at.x, markers[i].at.y), markers[i].colour, kChannelTol))
        << "marker " << i << " at " << markers[i].at.x << "," << markers[i].at.y;
    ++checked;
  }
  return checked;
}

void Save(const QImageSurface& surface, const std::string& name, const std::string& title) {
  EXPECT_TRUE(surface.SavePng(name + ".png"));
  EXPECT_TRUE(surface.SaveSvg(name + ".svg", title));
}

// A resolution to render at: the screen's, and three device pixels per
// screen pixel (288 dots per inch) for print.
struct Resolution {
  int pixelRatio;
  const char* name;
};
void PrintTo(const Resolution& r, std::ostream* out) { *out << r.name; }

// Four columns of a dynamically quenched probe, tau = 5 ns / (1 + 50 Q),
// the second with a minor fast component; sampled down to 1e-3.
struct PlotBench : ::testing::TestWithParam<Resolution>, test::WindowBench<QImageSurface> {
  PlotBench() : WindowBench(QImageSurface::kDefaultTwipsPerPixel, GetParam().pixelRatio) {
    Columns({{0, {{1, 5e-9}}},
             {0.01, {{0.8, 3.4e-9}, {0.2, 1.5e-9}}},
             {0.02, {{1, 2.5e-9}}},
             {0.04, {{1, 1.67e-9}}}});
    ws.FitRegion = 1e-3;
    ws.FitRegionMode = 2;
    SampleDecayCurves(ws);
  }
  // Markers closer than this (four screen pixels) may cover each other.
  double Clearance() const { return Reach(4); }
  // Device pixels of `screenPixels` surface pixels.
  int Reach(int screenPixels) const { return screenPixels * GetParam().pixelRatio; }
  std::string File(const char* plot) const { return std::string(plot) + "_" + GetParam().name; }
  // Lifetimes fitted a little off, so lines and deviations show.
  test::ScaledDecayModel model{ws,
                               {{0, {1, 1.02}}, {0.01, {0.97, 1}}, {0.02, {1, 0.97}}, {0.04, {1.03, 1.01}}}};
};

using RenderedPlot = PlotBench;

TEST_P(RenderedPlot, DecayCurvesShowMarkersOnTheDataAndLinesOnTheFit) {
  PlotDecayCurves(targets);
  const QImage& image = surface1.Image();
  const int side = 333 * GetParam().pixelRatio;
  ASSERT_EQ(image.size(), QSize(side, side));
  std::vector<Marker> markers;
  for (int j = 1; j <= 4; ++j) {
    const DataColumn& c = ws.DataColumns[static_cast<std::size_t>(j)];
    for (std::size_t k = 0; k <= 48; ++k)
      markers.push_back({At(graph1, surface1, c.Time[k], c.LogI[k]), MarkerColour(j, 4)});
  }
  EXPECT_GT(CheckUncoveredMarkers(image, markers, Clearance()), 80);
  // Upper right: the decays are long gone, nothing but grid there.
  const Pixel empty = At(graph1, surface1, 2.5e-8, -0.3);
  for (int j = 1; j <= 4; ++j)
    EXPECT_FALSE(InkNear(image, empty, MarkerColour(j, 4), Reach(4))) << "column " << j;

  DrawFittedDecayCurves(targets, model);
  const int last = ws.DataColumns[1].LastPoint - 1;
  // Midway between two samples, on the straight segment between them.
  const auto midpoint = [&](int j, int k) {
    const DataColumn& c = ws.DataColumns[static_cast<std::size_t>(j)];
    const auto i = static_cast<std::size_t>(k);
    const Pixel a = At(graph1, surface1, c.Time[i - 1], c.FitLogI[i - 1]);
    const Pixel b = At(graph1, surface1, c.Time[i], c.FitLogI[i]);
    return Pixel{(a.x + b.x) / 2, (a.y + b.y) / 2};
  };
  int checked = 0;
  for (int j = 1; j <= 4; ++j) {
    for (int k = 1; k <= last; ++k) {
      const Pixel mid = midpoint(j, k);
      bool covered = false;  // by a later column's line close by
      for (int later = j + 1; later <= 4 && !covered; ++later)
        covered = Distance(mid, midpoint(later, k)) < Clearance();
      if (covered || !image.rect().contains(mid.x, mid.y)) continue;
      EXPECT_TRUE(InkNear(image, mid, LineColour(j, 4), Reach(1))) << "column " << j << " segment " << k;
      ++checked;
    }
  }
  EXPECT_GT(checked, 60);
  Save(surface1, File("decay_curves"), "Decay Curves");
}

TEST_P(RenderedPlot, DeviationPlotShowsEachSampleAtItsPercentage) {
  PlotDecayDeviation(targets, model);
  const QImage& image = surface2.Image();
  std::vector<Marker> markers;
  const int last = ws.DataColumns[1].LastPoint - 1;
  for (int j = 1; j <= 4; ++j) {
    const DataColumn& c = ws.DataColumns[static_cast<std::size_t>(j)];
    for (int k = 1; k <= last; ++k) {
      const auto i = static_cast<std::size_t>(k);
      const double d = std::pow(10.0, c.LogI[i] - model.f(k, c) + 2) - 100;
      markers.push_back({At(graph2, surface2, ws.DataColumns[1].Time[i], d), MarkerColour(j, 4)});
    }
  }
  EXPECT_GT(CheckUncoveredMarkers(image, markers, Clearance()), 40);
  // The x axis (deviation 0) in black across the plot.
  const Pixel zero = At(graph2, surface2, 1.5e-8, 0);
  EXPECT_TRUE(InkNear(image, {zero.x, zero.y}, RgbColour(0, 0, 0), 0, 8));
  Save(surface2, File("decay_deviation"), "Deviation from fitting curves(%)");
}

TEST_P(RenderedPlot, SternVolmerPlotShowsTheRatiosAndTheFittedLine) {
  const double q[] = {0, 0.01, 0.02, 0.03, 0.04};
  Columns({{0, {{1, 5e-9}}}, {0.01, {}}, {0.02, {}}, {0.03, {}}, {0.04, {}}});
  ws.QtotalMax = 0.04;
  ws.PhiRatioMax = 1;
  for (int j = 1; j <= 5; ++j) {
    const double x = q[j - 1];
    DataColumn& c = ws.DataColumns[static_cast<std::size_t>(j)];
    c.PhiRatio = (1 + 40 * x) * (1 + 5 * x);  // static and dynamic quenching together
    ws.PhiRatioMax = std::max(ws.PhiRatioMax, c.PhiRatio);
  }
  test::LinearSternVolmer fit(52);
  PlotSternVolmer(targets);
  DrawSternVolmerCurve(targets, fit);
  const QImage& image = surface2.Image();
  for (int j = 1; j <= 5; ++j) {
    const DataColumn& c = ws.DataColumns[static_cast<std::size_t>(j)];
    const Pixel m = At(graph2, surface2, c.Qtotal, c.PhiRatio);
    EXPECT_EQ(image.pixel(m.x, m.y), qRgb(255, 0, 0)) << "column " << j;
  }
  for (double x = 0.001; x < ws.QtotalMax; x += 0.002) {  // midway between the line's samples
    const Pixel on = At(graph2, surface2, x, fit.getfvalue(x));
    EXPECT_TRUE(InkNear(image, on, RgbColour(255, 0, 0), Reach(1))) << "q " << x;
    const Pixel above = At(graph2, surface2, x, fit.getfvalue(x) + 0.4);
    EXPECT_FALSE(InkNear(image, above, RgbColour(255, 0, 0), Reach(1), 60)) << "q " << x;
  }
  Save(surface2, File("stern_volmer"), "Stern-Volmer Plot");
}

INSTANTIATE_TEST_SUITE_P(ScreenAndPrint, RenderedPlot,
                         ::testing::Values(Resolution{1, "screen"}, Resolution{3, "print"}),
                         [](const ::testing::TestParamInfo<Resolution>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace morlan
