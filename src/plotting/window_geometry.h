// Placement of the plot and table windows, which both keep a bottom strip
// of `strip` twips below their content: heights handed in and out exclude
// it, so reading the size and placing the window with it keeps the size.
// Values outside 16 bits saturate instead of wrapping.
#pragma once

#include <cstdint>

#include "core/platform.h"

namespace morlan {

// The bottom strip of the plot and table windows, twips (the plot window's
// "CopytoClip" button sits in it).
inline constexpr int kStripHeight = 380;

// Outer rectangle (left, top, width, height + strip), then shown.
void PlaceWithStrip(WindowOps& window, std::int16_t top, std::int16_t left, std::int16_t width,
                    std::int16_t height, int strip);
void OuterPosition(const WindowOps& window, std::int16_t& top, std::int16_t& left);
void SizeWithoutStrip(const WindowOps& window, int strip, std::int16_t& width, std::int16_t& height);

}  // namespace morlan
