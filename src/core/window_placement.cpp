#include "core/window_placement.h"

#include <algorithm>

namespace morlan {
namespace {

// One axis: the start and the length inside [areaStart, areaStart + areaLength).
void Inside(int& start, int& length, int areaStart, int areaLength) {
  length = std::min(length, areaLength);
  start = std::clamp(start, areaStart, areaStart + areaLength - length);
}

}  // namespace

PixelRect KeepInside(PixelRect window, const PixelRect& available) {
  Inside(window.x, window.width, available.x, available.width);
  Inside(window.y, window.height, available.y, available.height);
  return window;
}

}  // namespace morlan
