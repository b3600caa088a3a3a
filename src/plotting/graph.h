// Graph: the plot window. It gives its callers a virtual (data) coordinate
// system over a drawing surface: View states which rectangle of virtual
// coordinates the surface shows, the V* primitives draw in virtual
// coordinates, Axis draws the grid, its labels and the two axes in one call.
//
// Window and surface geometry is in twips. The window holds the surface
// above a bottom strip of kStripHeight twips with the "CopytoClip" button;
// SetSize and getSize count heights without that strip, so that
// getSize followed by SetSize keeps the window's size.
//
// A plot is built as SetTitle, View, Axis (which clears the surface), then
// markers and lines. View fixes the scales at the moment of the call; a
// later resize of the surface alone does not change them. The Graph keeps
// the plot's View and every drawing call since, so that the window's
// resize rule can draw the plot again at the new size from its data (the
// same calls at an unchanged size give the same drawing). Beside it the
// Graph keeps the plot's data as a figure (plotting/figure.h), which the
// builders fill and the figure view draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform.h"
#include "plotting/figure.h"
#include "plotting/window_geometry.h"

namespace morlan {

class Graph {
 public:
  static constexpr double kClampLimit = 32767;  // surface units, see VtoWX
  // The width and height, twips, that the analysis commands give a plot
  // (and that a plot window starts with).
  static constexpr std::int16_t kPlotSide = 5000;

  // Window creation: YFormat "##0", caption "Graph". Both references must
  // outlive the Graph.
  Graph(WindowOps& window, DrawingSurface& surface);

  // Places the outer rectangle (outer height = height + kStripHeight,
  // saturated at 32767 instead of wrapping), shows the window, turns the
  // surface's persistent image on and lays the surface out (Form_Resize).
  void SetSize(std::int16_t top, std::int16_t left, std::int16_t width, std::int16_t height);
  void SetPosition(std::int16_t top, std::int16_t left);
  void SetTitle(const std::string& text);
  void SetYFormat(const std::string& pattern);

  // Maps x1 to the surface's left edge, x2 to its right edge, y1 to its top
  // and y2 to its bottom, with the surface's size at the moment of the
  // call. A view without width or height (x1 = x2 or y1 = y2) has an
  // infinite scale and its coordinates come out non-finite or clamped;
  // callers avoid it.
  void View(double x1, double y1, double x2, double y2);

  // Clears the surface and draws the vertical grid every dx and the
  // horizontal grid every dy (light grey, 192/192/192), the x labels below
  // the line y = 0 ("#.#e+#"), the y labels left of the line x = 0, then the
  // axes y = 0 and x = 0 in black. mode 0: y labels in YFormat; mode 1:
  // powers of ten, "1" at y = 0 and "10" with the exponent raised 8 pixels
  // elsewhere; any other mode: no y labels. A positive step whose first grid
  // value lies past the far edge is negated. A zero or non-finite step draws
  // no grid in that direction; each direction stops after kMaxGridLines
  // lines or when adding the step no longer moves the value.
  void Axis(double dx, double dy, std::int32_t mode);
  static constexpr int kMaxGridLines = 10000;

  // floor(ScaleX * x + OffsetX), the sum first clamped to +-32767.
  float VtoWX(double x) const;
  float VtoWY(double y) const;

  void VLine(double x1, double y1, double x2, double y2, Colour colour);
  void VPset(double x, double y, Colour colour);
  // A circle of radius r surface units (not scaled), outline `colour`,
  // filled with `colour` in fill style `fill` (taken as 16 bits: 0 solid,
  // 1 transparent, 2..7 hatches); the fill style is solid afterwards.
  void VCircle(double x, double y, double r, Colour colour, std::int32_t fill);
  // Outline in `colour`; interior by the surface's current fill state.
  void VBox(double x1, double y1, double x2, double y2, Colour colour);
  void VFill(double x1, double y1, double x2, double y2, Colour colour);

  // Outer top and left, saturated to 16 bits.
  void getPosition(std::int16_t& top, std::int16_t& left) const;
  // Outer width and outer height less kStripHeight, saturated to 16 bits.
  void getSize(std::int16_t& width, std::int16_t& height) const;

  // The resize rule: the surface becomes client width x (client height -
  // kStripHeight); when that changes its size, the kept plot is drawn
  // again with the same view over the new size. A client area no higher
  // than the strip (a minimised window) leaves the surface and its image
  // as they are.
  void Form_Resize();
  // Draws the kept plot again over the surface's current size: a clear,
  // View with the kept rectangle, then the kept calls. Nothing before the
  // first View.
  void Redraw();
  // "CopytoClip": the surface's image to the clipboard as a bitmap.
  void CptoClipBtn_Click();

  double ViewX1() const { return viewX1_; }
  double ViewY1() const { return viewY1_; }
  double ViewX2() const { return viewX2_; }
  double ViewY2() const { return viewY2_; }
  double ScaleX() const { return scaleX_; }
  double ScaleY() const { return scaleY_; }
  double OffsetX() const { return offsetX_; }
  double OffsetY() const { return offsetY_; }
  const std::string& YFormat() const { return yFormat_; }

  DrawingSurface& Surface() { return surface_; }
  WindowOps& Window() { return window_; }

  // The plot's data for the figure view. The builders replace or extend
  // it; FigureRevision grows with every change so a view knows when to
  // draw it again.
  const Figure& PlotFigure() const { return figure_; }
  void SetFigure(Figure figure);
  Figure& EditFigure();
  std::uint64_t FigureRevision() const { return figureRevision_; }

 private:
  // One kept drawing call, in virtual coordinates.
  struct Call {
    enum class Kind { Axis, Line, Point, Circle, Box, Fill };
    Kind kind;
    double a, b, c, d;  // Axis: dx, dy; Circle: x, y, r
    Colour colour;
    std::int32_t mode;    // Axis: mode; Circle: fill
    std::string yFormat;  // Axis: the YFormat it labelled with
  };
  void Play(const Call& call);
  void Keep(Call call);
  void SetScales();
  void DrawAxis(double dx, double dy, std::int32_t mode);
  void VerticalGrid(double dx);
  void HorizontalGrid(double dy, std::int32_t mode);
  void YLabel(double y, std::int32_t mode);

  WindowOps& window_;
  DrawingSurface& surface_;
  double viewX1_ = 0, viewY1_ = 0, viewX2_ = 0, viewY2_ = 0;
  double scaleX_ = 0, scaleY_ = 0, offsetX_ = 0, offsetY_ = 0;
  std::string yFormat_;
  bool viewSet_ = false;
  std::vector<Call> calls_;
  Figure figure_;
  std::uint64_t figureRevision_ = 0;
};

}  // namespace morlan
