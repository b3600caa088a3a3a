#include "plotting/window_geometry.h"

#include <algorithm>
#include <limits>

namespace morlan {
namespace {

std::int16_t Saturate16(long long v) {
  constexpr long long lo = std::numeric_limits<std::int16_t>::min();
  constexpr long long hi = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(std::clamp(v, lo, hi));
}

}  // namespace

void PlaceWithStrip(WindowOps& window, std::int16_t top, std::int16_t left, std::int16_t width,
                    std::int16_t height, int strip) {
  window.SetOuterRect({top, left, width, Saturate16(static_cast<long long>(height) + strip)});
  window.Show();
}

void OuterPosition(const WindowOps& window, std::int16_t& top, std::int16_t& left) {
  const WindowRect r = window.OuterRect();
  top = Saturate16(r.top);
  left = Saturate16(r.left);
}

void SizeWithoutStrip(const WindowOps& window, int strip, std::int16_t& width, std::int16_t& height) {
  const WindowRect r = window.OuterRect();
  width = Saturate16(r.width);
  height = Saturate16(static_cast<long long>(r.height) - strip);
}

}  // namespace morlan
