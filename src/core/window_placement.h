// Where a window goes on the screen: all of it, title bar and buttons
// included, inside the screen's available area.
#pragma once

namespace morlan {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// `window` (outer rectangle, frame included) moved just inside `available`
// where it reaches past an edge; a window wider or taller than the area is
// made as wide or as tall as the area, at its left or top edge.
PixelRect KeepInside(PixelRect window, const PixelRect& available);

}  // namespace morlan
