// How the plots are scaled and coloured: the grid-step rule and the colour
// ramp that gives each data column its colour.
#pragma once

#include <cstdint>

#include "core/platform.h"

namespace morlan {

// A grid step giving the range |b - a| one to five intervals:
// p = 10^floor(Log10(d)), doubled when d / p > 5. GridStep(0, 100) is 20,
// not 10, because Log10(100) falls just short of 2; GridStep(0, 0) is 1.
double GridStep(double a, double b);

// One colour component from hue h (1/192 of a turn) between the levels m1
// and m2: hh = (h + 192) mod 192 (remainder with the sign of h + 192);
// rising from m1 to m2 over hh 0..32, m2 up to 96, falling back to m1 over
// 96..128, m1 beyond. Fractions go to the nearest integer, halves to even.
std::int32_t HlsComponent(std::int32_t h, std::int32_t m1, std::int32_t m2);

// The colour of hue h, lightness l and saturation s (both 1/32 units):
// each component is 8 times HlsComponent, kept within 0..255; s = 0 gives
// grey l.
Colour HlsColor(std::int32_t h, std::int32_t l, std::int32_t s);

// Colours of data column j of dataCount columns: hue nearest to
// 144 j / dataCount + 48, markers HlsColor(h, j + 16, j + 16), fitted lines
// the darker HlsColor(h, j + 12, j + 12). A dataCount below 1 counts as 1.
Colour MarkerColour(int j, int dataCount);
Colour LineColour(int j, int dataCount);

}  // namespace morlan
