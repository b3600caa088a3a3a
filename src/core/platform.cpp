#include "core/platform.h"

namespace morlan {
namespace {

constexpr double kTwipsPerPoint = 20;
constexpr double kAverageAdvance = 0.56;  // of the font size, a sans-serif average
constexpr double kLineHeight = 1.2;

}  // namespace

double DrawingSurface::TextWidth(const std::string& text, double points) const {
  // Count characters, not bytes: UTF-8 continuation bytes add nothing.
  double characters = 0;
  for (const unsigned char c : text)
    if ((c & 0xC0u) != 0x80u) ++characters;
  return characters * kAverageAdvance * points * kTwipsPerPoint;
}

double DrawingSurface::TextHeight(double points) const { return kLineHeight * points * kTwipsPerPoint; }

void DrawingSurface::FilledPolygon(const std::vector<std::pair<double, double>>& points, Colour colour) {
  if (points.size() < 3) return;
  std::vector<std::pair<double, double>> outline = points;
  outline.push_back(points.front());
  Polyline(outline, colour);
}

void DrawingSurface::Polyline(const std::vector<std::pair<double, double>>& points, Colour colour) {
  for (std::size_t i = 1; i < points.size(); ++i)
    Line(points[i - 1].first, points[i - 1].second, points[i].first, points[i].second, colour);
}

}  // namespace morlan
