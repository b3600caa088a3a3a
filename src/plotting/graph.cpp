#include "plotting/graph.h"

#include <cmath>
#include <utility>

#include "core/number_pattern.h"
#include "core/number_text.h"
#include "plotting/window_geometry.h"

namespace morlan {
namespace {

constexpr Colour kGridGrey = RgbColour(192, 192, 192);
constexpr Colour kAxisBlack = RgbColour(0, 0, 0);
constexpr double kLabelPoints = 10;
constexpr char kXLabelPattern[] = "#.#e+#";

float ToWindow(double scale, double offset, double v) {
  double w = scale * v + offset;
  if (std::fabs(w) > Graph::kClampLimit) w = std::copysign(Graph::kClampLimit, w);
  return static_cast<float>(std::floor(w));
}

// Walks from `start` toward `end` by repeated addition of `step`: while
// v <= end for a non-negative step, while v >= end for a negative one.
template <class Draw>
void WalkGrid(double start, double end, double step, Draw draw) {
  int lines = 0;
  double v = start;
  while (step >= 0 ? v <= end : v >= end) {
    draw(v);
    if (++lines >= Graph::kMaxGridLines) return;
    const double next = v + step;
    if (next == v) return;
    v = next;
  }
}

double Len(const std::string& text) { return static_cast<double>(text.size()); }

}  // namespace

Graph::Graph(WindowOps& window, DrawingSurface& surface) : window_(window), surface_(surface) {
  yFormat_ = "##0";
  window_.SetCaption("Graph");
}

void Graph::SetSize(std::int16_t top, std::int16_t left, std::int16_t width, std::int16_t height) {
  PlaceWithStrip(window_, top, left, width, height, kStripHeight);
  surface_.SetPersistent(true);
  Form_Resize();
}

void Graph::SetPosition(std::int16_t top, std::int16_t left) { window_.Move(top, left); }

void Graph::SetTitle(const std::string& text) { window_.SetCaption(text); }

void Graph::SetYFormat(const std::string& pattern) { yFormat_ = pattern; }

void Graph::View(double x1, double y1, double x2, double y2) {
  viewX1_ = x1;
  viewY1_ = y1;
  viewX2_ = x2;
  viewY2_ = y2;
  viewSet_ = true;
  calls_.clear();
  SetScales();
}

void Graph::SetScales() {
  scaleX_ = surface_.Width() / (viewX2_ - viewX1_);
  scaleY_ = surface_.Height() / (viewY2_ - viewY1_);
  offsetX_ = -viewX1_ * scaleX_;
  offsetY_ = -viewY1_ * scaleY_;
}

void Graph::Keep(Call call) {
  calls_.push_back(std::move(call));
  Play(calls_.back());
}

void Graph::Play(const Call& call) {
  const auto wx = [this](double x) { return static_cast<double>(VtoWX(x)); };
  const auto wy = [this](double y) { return static_cast<double>(VtoWY(y)); };
  switch (call.kind) {
    case Call::Kind::Axis: {
      std::string current = std::exchange(yFormat_, call.yFormat);
      DrawAxis(call.a, call.b, call.mode);
      yFormat_ = std::move(current);
      break;
    }
    case Call::Kind::Line:
      surface_.Line(wx(call.a), wy(call.b), wx(call.c), wy(call.d), call.colour);
      break;
    case Call::Kind::Point:
      surface_.Point(wx(call.a), wy(call.b), call.colour);
      break;
    case Call::Kind::Circle:
      surface_.SetFillColour(call.colour);
      surface_.SetFillStyle(static_cast<std::int16_t>(call.mode));
      surface_.Circle(wx(call.a), wy(call.b), call.c, call.colour);
      surface_.SetFillStyle(0);
      break;
    case Call::Kind::Box:
      surface_.Rectangle(wx(call.a), wy(call.b), wx(call.c), wy(call.d), call.colour);
      break;
    case Call::Kind::Fill:
      surface_.FilledRectangle(wx(call.a), wy(call.b), wx(call.c), wy(call.d), call.colour);
      break;
  }
}

void Graph::Redraw() {
  if (!viewSet_) return;
  // The old picture goes, even where no Axis would clear it.
  surface_.Clear();
  SetScales();
  for (const Call& call : calls_) Play(call);
}

void Graph::SetFigure(Figure figure) {
  figure_ = std::move(figure);
  ++figureRevision_;
}

Figure& Graph::EditFigure() {
  ++figureRevision_;
  return figure_;
}

float Graph::VtoWX(double x) const { return ToWindow(scaleX_, offsetX_, x); }
float Graph::VtoWY(double y) const { return ToWindow(scaleY_, offsetY_, y); }

void Graph::Axis(double dx, double dy, std::int32_t mode) {
  Keep({Call::Kind::Axis, dx, dy, 0, 0, 0, mode, yFormat_});
}

void Graph::DrawAxis(double dx, double dy, std::int32_t mode) {
  surface_.Clear();
  surface_.SetFontSize(kLabelPoints);
  VerticalGrid(dx);
  HorizontalGrid(dy, mode);
  const double x0 = static_cast<double>(VtoWX(0));
  const double y0 = static_cast<double>(VtoWY(0));
  surface_.Line(0, y0, surface_.Width(), y0, kAxisBlack);
  surface_.Line(x0, 0, x0, surface_.Height(), kAxisBlack);
}

void Graph::VerticalGrid(double dx) {
  const double x0 = std::floor(viewX1_ / dx) * dx;
  if (dx > 0 && x0 > viewX2_) dx = -dx;
  const double labelY = static_cast<double>(VtoWY(0)) + 2;
  WalkGrid(x0, viewX2_, dx, [&](double x) {
    const double wx = static_cast<double>(VtoWX(x));
    surface_.Line(wx, 0, wx, surface_.Height(), kGridGrey);
    // The offset is four units per character of the value's plain text.
    surface_.SetDrawingPosition(wx - 4 * Len(SignBlankText(x)), labelY);
    surface_.Print(FormatNumber(x, kXLabelPattern));
  });
}

void Graph::HorizontalGrid(double dy, std::int32_t mode) {
  const double y0 = std::floor(viewY1_ / dy) * dy;
  if (dy > 0 && y0 > viewY2_) dy = -dy;
  WalkGrid(y0, viewY2_, dy, [&](double y) {
    const double wy = static_cast<double>(VtoWY(y));
    surface_.Line(0, wy, surface_.Width(), wy, kGridGrey);
    YLabel(y, mode);
  });
}

void Graph::YLabel(double y, std::int32_t mode) {
  const double tpp = surface_.TwipsPerPixel();
  const double axisX = static_cast<double>(VtoWX(0));
  const double wy = static_cast<double>(VtoWY(y));
  if (mode == 0) {
    const std::string t = FormatNumber(y, yFormat_);
    surface_.SetDrawingPosition(axisX - 6 * Len(t) * tpp, wy);
    surface_.Print(t);
  } else if (mode == 1) {
    const double n = Len(FormatNumber(y, kXLabelPattern));
    surface_.SetDrawingPosition(axisX - 4 * n * tpp, wy);
    if (y == 0) {
      surface_.Print("1");
      return;
    }
    surface_.Print("10");
    surface_.SetDrawingPosition(axisX - 2 * n * tpp, wy - 8 * tpp);
    surface_.Print(FormatNumber(y, "#"));
  }
}

void Graph::VLine(double x1, double y1, double x2, double y2, Colour colour) {
  Keep({Call::Kind::Line, x1, y1, x2, y2, colour, 0, {}});
}

void Graph::VPset(double x, double y, Colour colour) { Keep({Call::Kind::Point, x, y, 0, 0, colour, 0, {}}); }

void Graph::VCircle(double x, double y, double r, Colour colour, std::int32_t fill) {
  Keep({Call::Kind::Circle, x, y, r, 0, colour, fill, {}});
}

void Graph::VBox(double x1, double y1, double x2, double y2, Colour colour) {
  Keep({Call::Kind::Box, x1, y1, x2, y2, colour, 0, {}});
}

void Graph::VFill(double x1, double y1, double x2, double y2, Colour colour) {
  Keep({Call::Kind::Fill, x1, y1, x2, y2, colour, 0, {}});
}

void Graph::getPosition(std::int16_t& top, std::int16_t& left) const { OuterPosition(window_, top, left); }

void Graph::getSize(std::int16_t& width, std::int16_t& height) const {
  SizeWithoutStrip(window_, kStripHeight, width, height);
}

void Graph::Form_Resize() {
  const int height = window_.InnerHeight() - kStripHeight;
  if (height <= 0) return;
  const double oldWidth = surface_.Width();
  const double oldHeight = surface_.Height();
  surface_.Resize(window_.InnerWidth(), height);
  if (surface_.Width() != oldWidth || surface_.Height() != oldHeight) Redraw();
}

void Graph::CptoClipBtn_Click() { surface_.CopyImageToClipboard(); }

}  // namespace morlan
