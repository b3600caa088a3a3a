#include "plotting/plot_style.h"

#include <algorithm>
#include <cmath>

#include "core/elementary.h"
#include "core/number_text.h"

namespace morlan {
namespace {

std::int32_t ColumnHue(int j, int dataCount) {
  return NearestInteger(144.0 * j / std::max(dataCount, 1) + 48);
}

int Channel(std::int32_t component) { return std::clamp(8 * component, 0, 255); }

}  // namespace

double GridStep(double a, double b) {
  const double d = std::fabs(b - a);
  double p = Pow(10.0, std::floor(Log10(d)));
  if (d / p > 5) p = 2 * p;
  return p;
}

std::int32_t HlsComponent(std::int32_t h, std::int32_t m1, std::int32_t m2) {
  const std::int32_t hh = (h + 192) % 192;
  const double rise = m2 - m1;
  if (hh < 32) return NearestInteger(m1 + rise * hh / 32);
  if (hh < 96) return m2;
  if (hh < 128) return NearestInteger(m1 + rise * (128 - hh) / 32);
  return m1;
}

Colour HlsColor(std::int32_t h, std::int32_t l, std::int32_t s) {
  const double m2exact = l <= 16 ? (s + 32.0) * l / 32 : l + s - l * static_cast<double>(s) / 32;
  const std::int32_t m2 = NearestInteger(m2exact);
  const std::int32_t m1 = 2 * l - m2;
  if (s == 0) return RgbColour(Channel(l), Channel(l), Channel(l));
  return RgbColour(Channel(HlsComponent(h + 64, m1, m2)), Channel(HlsComponent(h - 64, m1, m2)),
                   Channel(HlsComponent(h, m1, m2)));
}

Colour MarkerColour(int j, int dataCount) { return HlsColor(ColumnHue(j, dataCount), j + 16, j + 16); }

Colour LineColour(int j, int dataCount) { return HlsColor(ColumnHue(j, dataCount), j + 12, j + 12); }

}  // namespace morlan
