#include "plotting/figure_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "core/number_text.h"

namespace morlan {
namespace {

constexpr double kTwipsPerPoint = 20;
constexpr Colour kBlack = RgbColour(0, 0, 0);
constexpr Colour kGrid = RgbColour(225, 225, 225);
constexpr Colour kZeroLine = RgbColour(120, 120, 120);
constexpr Colour kSternVolmerMarker = RgbColour(0, 0, 0);
constexpr Colour kSternVolmerCurve = RgbColour(200, 30, 30);
constexpr Colour kSternVolmerBand = RgbColour(246, 204, 204);
constexpr Colour kLifetimeColour = RgbColour(30, 80, 200);  // tau0/tau beside I0/I
constexpr double kResidualShare = 0.3;                      // of the panels' height
constexpr double kKeyRadii = 5;                             // a legend key's width in marker radii
constexpr double kDenseMarker = 0.45;      // a channel's marker, in marker radii: thousands share a curve
constexpr double kDarkerFit = 0.6;         // a global fit's line over its own curve's markers
constexpr double kLeastWeightedRange = 3;  // of a global fit's weighted residuals

// Sizes of one figure, from its surface: text in points, the rest in twips.
struct Style {
  double titlePoints;
  double tickPoints;
  double legendPoints;
  double pad;  // around the figure
  double gap;  // between a label and what it labels
  double tickLength;
  double frameWidth;
  double curveWidth;
  double markerRadius;
};

Style StyleFor(double width, double height) {
  // 10-point titles from a figure of about 3 inches on its shorter side,
  // smaller on a smaller surface so the plot area keeps most of it.
  const double base = std::clamp(std::min(width, height) / 420.0, 6.0, 10.0);
  Style s{};
  s.titlePoints = base;
  s.tickPoints = base - 1;
  s.legendPoints = std::max(base - 2, 5.0);
  s.pad = base * 12;
  s.gap = base * 6;
  s.tickLength = base * 6;
  s.frameWidth = base * 1.5;
  s.curveWidth = base * 2;
  s.markerRadius = base * 3.2;
  return s;
}

bool Finite(const FigurePoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// "⁻⁸" for -8.
std::string Superscript(int n) {
  static const std::array<const char*, 10> kDigits = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string digits = std::to_string(std::abs(n));
  std::string out = n < 0 ? "⁻" : "";
  for (const char c : digits) out += kDigits[static_cast<std::size_t>(c - '0')];
  return out;
}

std::string Minus(std::string text) {
  if (!text.empty() && text[0] == '-') text.replace(0, 1, "−");
  return text;
}

// One axis: the data range it shows and how its values read.
struct AxisSpec {
  double lo = 0;
  double hi = 1;
  bool log = false;           // values are base-10 logarithms shown as powers
  bool zeroLine = false;      // a line at zero (deviations, residuals)
  double scale = 1;           // axis value = data value * scale / 10^power
  int power = 0;              // moved into the title
  std::string quantity;       // "t", "[Q]", ...
  std::string unit;           // "ns", "M", "%", or empty
  std::vector<double> ticks;  // in data units
  std::vector<std::string> labels;

  double Shown(double v) const { return v * scale / std::pow(10.0, power); }
  std::string Title() const {
    const std::string factor = power != 0 ? "10" + Superscript(power) : "";
    if (unit.empty() && factor.empty()) return quantity;
    if (unit.empty()) return quantity + " / " + factor;
    return quantity + " / " + (factor.empty() ? unit : factor + " " + unit);
  }
};

// A data range padded by a fraction on each side; a single value gets a
// range around it.
std::pair<double, double> Padded(double lo, double hi, double fraction) {
  if (!(lo <= hi)) return {0, 1};
  double span = hi - lo;
  if (span <= 0) span = lo != 0 ? std::fabs(lo) * 0.2 : 1;
  return {lo - fraction * span, hi + fraction * span};
}

void Extend(double& lo, double& hi, double v) {
  if (!std::isfinite(v)) return;
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

// A range -h .. h around zero for values up to m in size: h the nice
// number (1, 2, 2.5 or 5 times a power of ten) at or above 1.08 m, so the
// ticks -h, -h/2, 0, h/2, h are labelled.
std::pair<double, double> Symmetric(double m) {
  if (!(m > 0) || !std::isfinite(m)) m = 1;
  const double target = 1.08 * m;
  const double p = std::pow(10.0, std::floor(std::log10(target)));
  for (const double n : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (n * p >= target * (1 - 1e-12)) return {-n * p, n * p};
  return {-10 * p, 10 * p};
}

// The power of ten taken out of the labels when they would be long.
int PowerFor(double lo, double hi) {
  const double m = std::max(std::fabs(lo), std::fabs(hi));
  if (!(m > 0) || (m >= 1e-2 && m < 1e4)) return 0;
  return static_cast<int>(std::floor(std::log10(m)));
}

// Labels of a logarithmic axis, all in one form: decimals ("0.001",
// "0.2", "1", "1000") while every labelled power lies within 10⁻³ .. 10³,
// otherwise powers of ten ("10⁻⁴", "2×10⁻⁴", "10⁰").
std::string LogLabel(int exponent, int mantissa, bool decimals) {
  if (decimals) {
    const double v = mantissa * std::pow(10.0, exponent);
    return PrintfText(v, std::chars_format::fixed, std::max(0, -exponent));
  }
  const std::string power = "10" + Superscript(exponent);
  return mantissa == 1 ? power : std::to_string(mantissa) + "×" + power;
}

struct LogTick {
  double value;
  int exponent;
  int mantissa;
};

std::vector<LogTick> LogTicks(double lo, double hi, const std::vector<int>& mantissas) {
  std::vector<LogTick> ticks;
  for (int e = static_cast<int>(std::floor(lo)) - 1; e <= static_cast<int>(std::ceil(hi)); ++e)
    for (const int m : mantissas) {
      const double v = e + std::log10(static_cast<double>(m));
      if (v >= lo && v <= hi) ticks.push_back({v, e, m});
    }
  return ticks;
}

// The drawing of one figure on one surface.
class FigureDrawer {
 public:
  FigureDrawer(const Figure& figure, DrawingSurface& surface, FigurePanels panels)
      : f_(figure), s_(surface), st_(StyleFor(surface.Width(), surface.Height())) {
    residualsOnly_ = panels == FigurePanels::Residuals && HasResidualPanel(f_);
    withResiduals_ = panels == FigurePanels::All && HasResidualPanel(f_);
    if (f_.kind == FigureKind::GlobalDecay)
      for (std::size_t i = 0; i < f_.series.size(); ++i)
        if (!f_.series[i].residuals.empty()) stacked_.push_back(i);
  }

  FigureLayout Draw();

 private:
  void SetUpAxes();
  void ChooseYTicks(AxisSpec& axis, double top, double bottom);
  void ChooseXTicks(double left, double right);
  double YLabelWidth(const AxisSpec& axis) const;
  void Frame(const FigureBox& box, const AxisSpec& y, bool xLabels);
  void Data(const FigureBox& box, const AxisSpec& y, bool residuals);
  // A global fit's panel of series i's residuals, and its key beside it.
  void StackedResiduals(const FigureBox& box, std::size_t i);
  double LegendWidth(double height);
  void Legend(const FigureBox& box);
  void SternVolmerKey(const FigureBox& box);
  void Text(double x, double y, const std::string& text, double points, std::vector<FigureText>& into);
  void RotatedText(double x, double y, const std::string& text, double points);
  double Px(const FigureBox& b, double v) const {
    return b.left + (x_.Shown(v) - XLo()) / (XHi() - XLo()) * (b.right - b.left);
  }
  double Py(const FigureBox& b, const AxisSpec& a, double v) const {
    return b.bottom - (a.Shown(v) - a.Shown(a.lo)) / (a.Shown(a.hi) - a.Shown(a.lo)) * (b.bottom - b.top);
  }
  double XLo() const { return x_.Shown(x_.lo); }
  double XHi() const { return x_.Shown(x_.hi); }
  bool HasLegend() const {
    return f_.kind == FigureKind::Decay || f_.kind == FigureKind::Deviation ||
           f_.kind == FigureKind::GlobalDecay;
  }
  double MarkerRadius() const {
    return f_.kind == FigureKind::GlobalDecay ? st_.markerRadius * kDenseMarker : st_.markerRadius;
  }
  Colour SeriesColour(std::size_t i) const {
    return FigureColour(static_cast<int>(i), static_cast<int>(f_.series.size()));
  }
  bool OneColour() const { return !HasLegend() && f_.kind != FigureKind::IntensityLifetime; }
  Colour MarkerColourOf(std::size_t i) const {
    if (f_.kind == FigureKind::IntensityLifetime) return i == 0 ? kSternVolmerCurve : kLifetimeColour;
    return OneColour() ? kSternVolmerMarker : SeriesColour(i);
  }
  Colour CurveColourOf(std::size_t i) const {
    if (f_.kind == FigureKind::IntensityLifetime) return MarkerColourOf(i);
    if (f_.kind == FigureKind::GlobalDecay) {
      const Colour c = SeriesColour(i);
      const auto dark = [](int v) { return static_cast<int>(std::lround(v * kDarkerFit)); };
      return RgbColour(dark(RedOf(c)), dark(GreenOf(c)), dark(BlueOf(c)));
    }
    return OneColour() ? kSternVolmerCurve : SeriesColour(i);
  }
  // tau0/tau as rings around the I0/I discs, so both show where they meet.
  bool HollowMarkers(std::size_t i) const { return f_.kind == FigureKind::IntensityLifetime && i == 1; }
  void Ring(double px, double py, Colour c) {
    s_.SetLineWidth(st_.frameWidth);
    s_.SetFillStyle(1);
    s_.Circle(px, py, st_.markerRadius * 1.7, c);
    s_.SetLineWidth(0);
  }
  std::string LegendHeading() const { return "[Q] / " + ConcentrationUnitText(f_.unit); }
  std::string LegendEntry(const FigureSeries& series) const {
    return TickText(series.concentration * ConcentrationFactor(f_.unit), 0);
  }

  const Figure& f_;
  DrawingSurface& s_;
  Style st_;
  bool residualsOnly_ = false;
  bool withResiduals_ = false;
  std::vector<std::size_t> stacked_;  // the series with a residual panel, top first
  AxisSpec x_, y_, r_;
  FigureLayout out_;
  int legendRows_ = 0;
  int legendCols_ = 0;
  double legendColWidth_ = 0;
};

void FigureDrawer::Text(double x, double y, const std::string& text, double points,
                        std::vector<FigureText>& into) {
  s_.SetFontSize(points);
  s_.SetDrawingPosition(x, y);
  s_.Print(text);
  into.push_back({{x, y, x + s_.TextWidth(text, points), y + s_.TextHeight(points)}, text});
}

void FigureDrawer::RotatedText(double x, double y, const std::string& text, double points) {
  s_.SetFontSize(points);
  s_.SetDrawingPosition(x, y);
  s_.PrintRotated(text);
  out_.titles.push_back({{x, y, x + s_.TextHeight(points), y + s_.TextWidth(text, points)}, text});
}

void FigureDrawer::SetUpAxes() {
  const bool time =
      f_.kind == FigureKind::Decay || f_.kind == FigureKind::Deviation || f_.kind == FigureKind::GlobalDecay;
  const double factor = ConcentrationFactor(f_.unit);
  const std::string unit = ConcentrationUnitText(f_.unit);
  double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo;
  double ylo = xlo, yhi = -xlo, rlo = xlo, rhi = -xlo;
  for (const FigureSeries& series : f_.series) {
    for (const auto* points : {&series.markers, &series.curve})
      for (const FigurePoint& p : *points)
        if (Finite(p)) {
          Extend(xlo, xhi, p.x);
          Extend(ylo, yhi, p.y);
        }
  }
  for (const FigureBandPoint& b : f_.band)
    if (std::isfinite(b.x) && std::isfinite(b.low) && std::isfinite(b.high)) {
      Extend(ylo, yhi, b.low);
      Extend(ylo, yhi, b.high);
    }
  for (const FigurePoint& p : f_.residuals)
    if (Finite(p)) Extend(rlo, rhi, std::fabs(p.y));
  // A global fit's weighted residuals: the range of all but the largest
  // 0.5 % (those stop at the panel's edge), and at least ±3, so that a
  // misfit's pattern shows beside a few far points and a good fit shows
  // its noise at the scale of one.
  std::vector<double> weighted;
  for (const FigureSeries& series : f_.series)
    for (const FigurePoint& p : series.residuals)
      if (Finite(p)) weighted.push_back(std::fabs(p.y));
  if (!weighted.empty()) {
    const auto at =
        weighted.begin() + static_cast<std::ptrdiff_t>(0.995 * static_cast<double>(weighted.size() - 1));
    std::nth_element(weighted.begin(), at, weighted.end());
    Extend(rlo, rhi, std::max(*at, kLeastWeightedRange));
  }
  if (!(xlo <= xhi)) xlo = 0, xhi = 1;
  if (!(ylo <= yhi)) ylo = 0, yhi = 1;
  if (!time) xlo = std::min(xlo, 0.0);

  x_.quantity = time ? "t" : "[Q]";
  x_.unit = time ? (f_.nanoseconds ? "ns" : "s") : unit;
  x_.scale = time ? (f_.nanoseconds ? 1e9 : 1) : factor;
  if (f_.kind == FigureKind::ModifiedSternVolmer) {
    x_.quantity = "1/[Q]";
    x_.unit = unit + "⁻¹";
    x_.scale = 1 / factor;
  }
  std::tie(x_.lo, x_.hi) = Padded(xlo, xhi, 0.03);
  x_.power = PowerFor(x_.lo * x_.scale, x_.hi * x_.scale);

  switch (f_.kind) {
    case FigureKind::Decay:
    case FigureKind::GlobalDecay:
      y_.quantity = f_.kind == FigureKind::GlobalDecay ? "counts" : f_.logIntensity ? "log₁₀ I" : "I";
      y_.log = f_.kind == FigureKind::GlobalDecay || !f_.logIntensity;
      if (y_.log) {
        // Reach a decade that the data nearly reach, so it is labelled.
        if (ylo - std::floor(ylo) < 0.1) ylo = std::floor(ylo);
        if (std::ceil(yhi) - yhi < 0.1) yhi = std::ceil(yhi);
      }
      std::tie(y_.lo, y_.hi) = Padded(ylo, yhi, 0.04);
      break;
    case FigureKind::Deviation: {
      y_.quantity = "deviation";
      y_.unit = "%";
      y_.zeroLine = true;
      std::tie(y_.lo, y_.hi) = Symmetric(std::max(std::fabs(ylo), std::fabs(yhi)));
      break;
    }
    case FigureKind::IntensityLifetime:
      y_.quantity = "I₀/I, τ₀/τ";
      std::tie(y_.lo, y_.hi) = Padded(std::min(ylo, 1.0), yhi, 0.06);
      break;
    case FigureKind::ApparentConstant:
      y_.quantity = "(I₀/I − 1)/[Q]";
      y_.unit = unit + "⁻¹";
      y_.scale = 1 / factor;
      std::tie(y_.lo, y_.hi) = Padded(std::min(ylo, 0.0), yhi, 0.06);
      break;
    case FigureKind::ModifiedSternVolmer:
      y_.quantity = "I₀/(I₀ − I)";
      std::tie(y_.lo, y_.hi) = Padded(std::min(ylo, 0.0), yhi, 0.06);
      break;
    default:
      y_.quantity = "Φ₀/Φ";
      std::tie(y_.lo, y_.hi) = Padded(std::min(ylo, 1.0), yhi, 0.06);
      break;
  }
  if (!y_.log) y_.power = PowerFor(y_.lo * y_.scale, y_.hi * y_.scale);

  r_.quantity = f_.kind == FigureKind::GlobalDecay ? "(y − m)/√m" : "Δ(Φ₀/Φ)";
  r_.zeroLine = true;
  double m = rhi;
  if (!(m > 0)) m = std::max(std::fabs(yhi), 1.0) * 1e-3;  // an exact fit: a small range around zero
  std::tie(r_.lo, r_.hi) = Symmetric(m);
  r_.power = PowerFor(r_.lo, r_.hi);
}

void FigureDrawer::ChooseYTicks(AxisSpec& axis, double top, double bottom) {
  const double length = bottom - top;
  const double lineHeight = s_.TextHeight(st_.tickPoints);
  const double room = lineHeight * 1.05;  // a line holds its own leading
  axis.ticks.clear();
  axis.labels.clear();
  if (axis.log) {
    // Decades; with fewer than four, 2 and 5 times each as well when they
    // have room (the closest pair, 1 and 2, is log 2 apart); with too many
    // for the height, every second (third ...) decade.
    const double perDecade = length / (axis.hi - axis.lo);
    std::vector<LogTick> ticks = LogTicks(axis.lo, axis.hi, {1});
    if (ticks.size() < 4 && perDecade * std::log10(2.0) >= room)
      ticks = LogTicks(axis.lo, axis.hi, {1, 2, 5});
    if (ticks.size() < 2 && perDecade * std::log10(10.0 / 9.0) >= room)
      ticks = LogTicks(axis.lo, axis.hi, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const long every = std::max(1L, static_cast<long>(std::ceil(room / perDecade)));
    std::vector<LogTick> kept;
    for (const LogTick& t : ticks)
      if (every == 1 || std::lround(t.value) % every == 0) kept.push_back(t);
    const bool decimals = std::all_of(kept.begin(), kept.end(),
                                      [](const LogTick& t) { return t.exponent >= -3 && t.exponent <= 3; });
    for (const LogTick& t : kept) {
      axis.ticks.push_back(t.value);
      axis.labels.push_back(LogLabel(t.exponent, t.mantissa, decimals));
    }
    return;
  }
  const double lo = axis.Shown(axis.lo), hi = axis.Shown(axis.hi);
  std::vector<double> ticks = LinearTicks(lo, hi, [&](const std::vector<double>& t) {
    return t.size() < 2 || (t[1] - t[0]) / (hi - lo) * length >= room;
  });
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
  for (const double t : ticks) {
    axis.ticks.push_back(t / (axis.scale / std::pow(10.0, axis.power)));
    axis.labels.push_back(TickText(t, step));
  }
  out_.linearTickCounts.push_back(static_cast<int>(ticks.size()));
}

void FigureDrawer::ChooseXTicks(double left, double right) {
  const double lo = XLo(), hi = XHi(), length = right - left;
  const double gap = s_.TextWidth("00", st_.tickPoints);
  std::vector<double> ticks = LinearTicks(lo, hi, [&](const std::vector<double>& t) {
    if (t.size() < 2) return true;
    const double step = t[1] - t[0];
    double widest = 0;
    for (const double v : t) widest = std::max(widest, s_.TextWidth(TickText(v, step), st_.tickPoints));
    return step / (hi - lo) * length >= widest + gap;
  });
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
  x_.ticks.clear();
  x_.labels.clear();
  for (const double t : ticks) {
    x_.ticks.push_back(t / (x_.scale / std::pow(10.0, x_.power)));
    x_.labels.push_back(TickText(t, step));
  }
  out_.linearTickCounts.push_back(static_cast<int>(ticks.size()));
}

double FigureDrawer::YLabelWidth(const AxisSpec& axis) const {
  double w = 0;
  for (const std::string& l : axis.labels) w = std::max(w, s_.TextWidth(l, st_.tickPoints));
  return w;
}

double FigureDrawer::LegendWidth(double height) {
  if (!HasLegend() || f_.series.empty()) return 0;
  const double row = s_.TextHeight(st_.legendPoints) * 1.15;
  const double rows = std::floor((height - row) / row);  // the heading takes one row
  legendRows_ = std::max(1, static_cast<int>(rows));
  const int n = static_cast<int>(f_.series.size());
  legendCols_ = (n + legendRows_ - 1) / legendRows_;
  legendRows_ = (n + legendCols_ - 1) / legendCols_;
  double text = 0;
  for (const FigureSeries& series : f_.series)
    text = std::max(text, s_.TextWidth(LegendEntry(series), st_.legendPoints));
  legendColWidth_ = st_.markerRadius * kKeyRadii + st_.gap + text + st_.gap;
  const double heading = s_.TextWidth(LegendHeading(), st_.legendPoints);
  return std::max(legendCols_ * legendColWidth_, heading + st_.gap) + st_.gap;
}

void FigureDrawer::Frame(const FigureBox& box, const AxisSpec& y, bool xLabels) {
  // Grid lines first, under everything.
  s_.SetLineWidth(0);
  for (const double v : x_.ticks) {
    const double px = Px(box, v);
    s_.Line(px, box.top, px, box.bottom, kGrid);
  }
  for (const double v : y.ticks) {
    const double py = Py(box, y, v);
    s_.Line(box.left, py, box.right, py, kGrid);
  }
  if (y.zeroLine && y.lo < 0 && y.hi > 0) {
    const double py = Py(box, y, 0);
    s_.SetLineWidth(st_.frameWidth * 0.7);
    s_.Line(box.left, py, box.right, py, kZeroLine);
  }
  s_.SetLineWidth(st_.frameWidth);
  for (const double v : x_.ticks) {
    const double px = Px(box, v);
    s_.Line(px, box.bottom, px, box.bottom - st_.tickLength, kBlack);
    s_.Line(px, box.top, px, box.top + st_.tickLength, kBlack);
  }
  for (const double v : y.ticks) {
    const double py = Py(box, y, v);
    s_.Line(box.left, py, box.left + st_.tickLength, py, kBlack);
    s_.Line(box.right, py, box.right - st_.tickLength, py, kBlack);
  }
  s_.Polyline({{box.left, box.top},
               {box.right, box.top},
               {box.right, box.bottom},
               {box.left, box.bottom},
               {box.left, box.top}},
              kBlack);
  // Labels beside their grid lines: y labels centred on the line, x labels
  // centred under it.
  const double lineHeight = s_.TextHeight(st_.tickPoints);
  for (std::size_t i = 0; i < y.ticks.size(); ++i) {
    const double w = s_.TextWidth(y.labels[i], st_.tickPoints);
    Text(box.left - st_.gap - w, Py(box, y, y.ticks[i]) - lineHeight / 2, y.labels[i], st_.tickPoints,
         out_.tickLabels);
  }
  if (!xLabels) return;
  for (std::size_t i = 0; i < x_.ticks.size(); ++i) {
    const double w = s_.TextWidth(x_.labels[i], st_.tickPoints);
    Text(Px(box, x_.ticks[i]) - w / 2, box.bottom + st_.gap, x_.labels[i], st_.tickPoints, out_.tickLabels);
  }
}

void FigureDrawer::Data(const FigureBox& box, const AxisSpec& y, bool residuals) {
  const auto marker = [&](double px, double py, Colour c) {
    s_.SetLineWidth(0);
    s_.SetFillColour(c);
    s_.SetFillStyle(0);
    s_.Circle(px, py, MarkerRadius(), c);
    s_.SetFillStyle(1);
  };
  if (residuals) {
    for (const FigurePoint& p : f_.residuals)
      if (Finite(p)) marker(Px(box, p.x), Py(box, y, p.y), kSternVolmerMarker);
    return;
  }
  const bool sv = f_.kind == FigureKind::SternVolmer;
  // The band under everything else: upper edge forward, lower edge back.
  if (sv && f_.band.size() >= 2) {
    std::vector<std::pair<double, double>> area;
    for (const FigureBandPoint& b : f_.band)
      if (std::isfinite(b.x) && std::isfinite(b.high)) area.emplace_back(Px(box, b.x), Py(box, y, b.high));
    for (auto b = f_.band.rbegin(); b != f_.band.rend(); ++b)
      if (std::isfinite(b->x) && std::isfinite(b->low)) area.emplace_back(Px(box, b->x), Py(box, y, b->low));
    s_.FilledPolygon(area, kSternVolmerBand);
  }
  for (std::size_t i = 0; i < f_.series.size(); ++i) {
    const Colour c = MarkerColourOf(i);
    for (const FigurePoint& p : f_.series[i].markers)
      if (!Finite(p)) {
      } else if (HollowMarkers(i)) {
        Ring(Px(box, p.x), Py(box, y, p.y), c);
      } else {
        marker(Px(box, p.x), Py(box, y, p.y), c);
      }
  }
  // Fitted curves over the markers, one line each.
  s_.SetLineWidth(st_.curveWidth);
  for (std::size_t i = 0; i < f_.series.size(); ++i) {
    std::vector<std::pair<double, double>> line;
    for (const FigurePoint& p : f_.series[i].curve)
      if (Finite(p)) line.emplace_back(Px(box, p.x), Py(box, y, p.y));
    if (line.size() >= 2) s_.Polyline(line, CurveColourOf(i));
  }
  s_.SetLineWidth(0);
}

void FigureDrawer::StackedResiduals(const FigureBox& box, std::size_t i) {
  const Colour c = SeriesColour(i);
  s_.SetLineWidth(0);
  s_.SetFillColour(c);
  s_.SetFillStyle(0);
  for (const FigurePoint& p : f_.series[i].residuals)
    if (Finite(p)) s_.Circle(Px(box, p.x), Py(box, r_, std::clamp(p.y, r_.lo, r_.hi)), MarkerRadius(), c);
  // Beside the panel, as in the legend: which curve it is.
  const double x = box.right + st_.pad;
  const double cy = (box.top + box.bottom) / 2;
  s_.Circle(x + st_.markerRadius, cy, st_.markerRadius, c);
  s_.SetFillStyle(1);
  const std::string text = LegendEntry(f_.series[i]);
  Text(x + 2 * st_.markerRadius + st_.gap, cy - s_.TextHeight(st_.legendPoints) / 2, text, st_.legendPoints,
       out_.legend);
}

void FigureDrawer::Legend(const FigureBox& plot) {
  if (!HasLegend() || f_.series.empty()) return;
  const double row = s_.TextHeight(st_.legendPoints) * 1.15;
  const double left = plot.right + st_.pad;
  Text(left, plot.top, LegendHeading(), st_.legendPoints, out_.legend);
  for (std::size_t i = 0; i < f_.series.size(); ++i) {
    const int col = static_cast<int>(i) / legendRows_;
    const int r = static_cast<int>(i) % legendRows_;
    const double x = left + col * legendColWidth_;
    const double top = plot.top + row * (r + 1);
    const double cy = top + row / 2;
    const Colour c = SeriesColour(i);
    const double keyWidth = st_.markerRadius * kKeyRadii;
    if (!f_.series[i].curve.empty()) {
      s_.SetLineWidth(st_.curveWidth);
      s_.Line(x, cy, x + keyWidth, cy, c);
      s_.SetLineWidth(0);
    }
    s_.SetFillColour(c);
    s_.SetFillStyle(0);
    s_.Circle(x + keyWidth / 2, cy, st_.markerRadius, c);
    s_.SetFillStyle(1);
    const std::string text = LegendEntry(f_.series[i]);
    Text(x + keyWidth + st_.gap, top + (row - s_.TextHeight(st_.legendPoints)) / 2, text, st_.legendPoints,
         out_.legend);
    out_.legend.back().box.left = x - st_.markerRadius;  // the key belongs to the entry
  }
}

void FigureDrawer::SternVolmerKey(const FigureBox& box) {
  if (HasLegend() || residualsOnly_ || f_.series.empty()) return;
  // (marker colour or none, line colour or none, text) per entry.
  struct Entry {
    bool marker;
    bool line;
    Colour markerColour;
    Colour lineColour;
    std::string text;
    bool hollow = false;
  };
  std::vector<Entry> entries;
  if (f_.kind == FigureKind::IntensityLifetime) {
    for (std::size_t i = 0; i < f_.series.size(); ++i)
      if (!f_.series[i].markers.empty())
        entries.push_back({true, !f_.series[i].curve.empty(), MarkerColourOf(i), CurveColourOf(i),
                           i < f_.seriesNames.size() ? f_.seriesNames[i] : std::string(), HollowMarkers(i)});
  } else {
    entries.push_back({true, false, MarkerColourOf(0), kBlack, "measured", false});
    if (!f_.series[0].curve.empty())
      entries.push_back({false, true, kBlack, CurveColourOf(0),
                         f_.kind == FigureKind::SternVolmer ? "fit" : "straight line", false});
  }
  for (const std::string& note : f_.notes) entries.push_back({false, false, kBlack, kBlack, note, false});
  const double row = s_.TextHeight(st_.legendPoints) * 1.2;
  const double keyWidth = st_.markerRadius * 6;
  const double x = box.left + st_.gap * 2;
  double top = box.top + st_.gap * 1.5;
  // The apparent constant's values lie well above zero, which its axis
  // shows: its key goes to the empty lower left.
  if (f_.kind == FigureKind::ApparentConstant)
    top = box.bottom - st_.gap * 1.5 - row * static_cast<double>(entries.size());
  for (const Entry& e : entries) {
    const bool keyed = e.marker || e.line;
    if (e.line) {
      s_.SetLineWidth(st_.curveWidth);
      s_.Line(x, top + row / 2, x + keyWidth, top + row / 2, e.lineColour);
      s_.SetLineWidth(0);
    }
    if (e.marker && e.hollow) {
      Ring(x + keyWidth / 2, top + row / 2, e.markerColour);
    } else if (e.marker) {
      s_.SetFillColour(e.markerColour);
      s_.SetFillStyle(0);
      s_.Circle(x + keyWidth / 2, top + row / 2, st_.markerRadius, e.markerColour);
      s_.SetFillStyle(1);
    }
    Text(keyed ? x + keyWidth + st_.gap : x, top + (row - s_.TextHeight(st_.legendPoints)) / 2, e.text,
         st_.legendPoints, out_.legend);
    out_.legend.back().box.left = x;
    top += row;
  }
}

FigureLayout FigureDrawer::Draw() {
  s_.Clear();
  s_.SetTextHalo(false);
  const double W = s_.Width(), H = s_.Height();
  bool any = false;
  for (const FigureSeries& series : f_.series) any = any || !series.markers.empty() || !series.curve.empty();
  if (f_.kind == FigureKind::None || !any) return out_;
  SetUpAxes();

  const double titleH = s_.TextHeight(st_.titlePoints);
  FigureBox main, resid;
  std::vector<FigureBox> stack(stacked_.size());
  AxisSpec& firstY = residualsOnly_ ? r_ : y_;
  double left = 0, right = 0;
  // Smaller tick labels where the full size leaves an axis fewer than four.
  for (const double smallest = std::min(st_.tickPoints, 6.0);; st_.tickPoints -= 0.5) {
    st_.legendPoints = std::min(st_.legendPoints, std::max(st_.tickPoints - 1, 5.0));
    out_.linearTickCounts.clear();
    const double tickH = s_.TextHeight(st_.tickPoints);
    // Vertical extent of the panels.
    const double top = st_.pad + tickH / 2;
    const double bottom = H - st_.pad - titleH - st_.gap - tickH - st_.gap;
    if (bottom - top < 6 * tickH) return out_;
    main = {0, top, 0, bottom};
    resid = main;
    if (withResiduals_) {
      // The residuals get a share of the height, but room for five labels;
      // the panels stand apart by a label's height, so the labels at their
      // facing edges stay apart.
      const double between = std::max(st_.gap * 2, tickH * 1.1);
      const double total = bottom - top - between;
      const double share = std::clamp(5.5 * tickH / total, kResidualShare, 0.45);
      main.bottom = top + total * (1 - share);
      resid.top = main.bottom + between;
    }
    if (!stack.empty()) {
      // One panel per curve under the decays, each with room for three
      // labels where the height allows; they share the residuals' axis.
      const double first = std::max(st_.gap * 2, tickH * 1.1);
      // Apart by a label's height, so the labels at facing edges stay apart.
      const double between = tickH * 1.1;
      const auto n = static_cast<double>(stack.size());
      const double total = bottom - top - first - between * (n - 1);
      const double share = std::clamp(n * 3.3 * tickH / total, 0.35, 0.65);
      main.bottom = top + total * (1 - share);
      const double each = total * share / n;
      for (std::size_t k = 0; k < stack.size(); ++k) {
        stack[k].top = main.bottom + first + static_cast<double>(k) * (each + between);
        stack[k].bottom = stack[k].top + each;
      }
    }
    ChooseYTicks(firstY, main.top, main.bottom);
    if (withResiduals_) ChooseYTicks(r_, resid.top, resid.bottom);
    if (!stack.empty()) {
      // A small panel shows its range, and zero where there is room.
      const double h = r_.hi;
      r_.ticks = stack.front().bottom - stack.front().top >= 2.1 * tickH ? std::vector<double>{-h, 0, h}
                                                                         : std::vector<double>{-h, h};
      r_.labels.clear();
      for (const double v : r_.ticks) r_.labels.push_back(TickText(r_.Shown(v), r_.Shown(h)));
    }
    // Horizontal extent: the y titles and labels on the left, the legend
    // (or half of the last x label) on the right.
    double labelW = YLabelWidth(firstY);
    if (withResiduals_ || !stack.empty()) labelW = std::max(labelW, YLabelWidth(r_));
    left = st_.pad + titleH + st_.gap + labelW + st_.gap;
    const double legendW = LegendWidth(main.bottom - top);
    right = W - st_.pad - (legendW > 0 ? legendW : s_.TextWidth("0000", st_.tickPoints) / 2);
    if (right - left < 6 * tickH) return out_;
    ChooseXTicks(left, right);
    if (legendW == 0 && !x_.labels.empty()) {
      right = std::min(right, W - st_.pad - s_.TextWidth(x_.labels.back(), st_.tickPoints) / 2);
      out_.linearTickCounts.pop_back();
      ChooseXTicks(left, right);
    }
    const bool enough =
        std::all_of(out_.linearTickCounts.begin(), out_.linearTickCounts.end(), [](int n) { return n >= 4; });
    if (enough || st_.tickPoints <= smallest) break;
  }
  main.left = resid.left = left;
  main.right = resid.right = right;
  for (FigureBox& b : stack) {
    b.left = left;
    b.right = right;
  }

  if (withResiduals_) {
    Frame(main, y_, false);
    Data(main, y_, false);
    Frame(resid, r_, true);
    Data(resid, r_, true);
    out_.plots = {main, resid};
  } else if (!stack.empty()) {
    Frame(main, y_, false);
    Data(main, y_, false);
    out_.plots = {main};
    for (std::size_t k = 0; k < stack.size(); ++k) {
      Frame(stack[k], r_, k + 1 == stack.size());
      StackedResiduals(stack[k], stacked_[k]);
      out_.plots.push_back(stack[k]);
    }
  } else {
    Frame(main, firstY, true);
    Data(main, firstY, residualsOnly_);
    out_.plots = {main};
  }
  SternVolmerKey(main);
  Legend(main);

  // Axis titles: x centred under its labels, y turned and centred beside
  // each panel.
  const std::string xTitle = x_.Title();
  const double xw = s_.TextWidth(xTitle, st_.titlePoints);
  Text((left + right - xw) / 2, H - st_.pad - titleH, xTitle, st_.titlePoints, out_.titles);
  const auto yTitle = [&](const FigureBox& box, const AxisSpec& axis) {
    const std::string t = axis.Title();
    const double w = s_.TextWidth(t, st_.titlePoints);
    RotatedText(st_.pad, std::max((box.top + box.bottom - w) / 2, 0.0), t, st_.titlePoints);
  };
  yTitle(main, firstY);
  if (withResiduals_) yTitle(resid, r_);
  if (!stack.empty()) yTitle({left, stack.front().top, right, stack.back().bottom}, r_);
  s_.SetLineWidth(0);
  return out_;
}

// Control points of the ramp, equally spaced (a perceptually uniform
// colour map sampled at ten points, dark violet to yellow).
constexpr std::array<std::array<int, 3>, 10> kRamp = {{{68, 1, 84},
                                                       {72, 40, 120},
                                                       {62, 74, 137},
                                                       {49, 104, 142},
                                                       {38, 130, 142},
                                                       {31, 158, 137},
                                                       {53, 183, 121},
                                                       {109, 205, 89},
                                                       {180, 222, 44},
                                                       {253, 231, 37}}};
constexpr double kRampEnd = 0.85;  // before the pale yellow end

}  // namespace

bool HasResidualPanel(const Figure& figure) {
  return figure.kind == FigureKind::SternVolmer && !figure.residuals.empty();
}

Colour FigureColour(int index, int count) {
  const double t = count > 1 ? kRampEnd * std::clamp(index, 0, count - 1) / (count - 1) : 0;
  const double pos = t * (kRamp.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(pos), kRamp.size() - 2);
  const double w = pos - static_cast<double>(i);
  int rgb[3];
  for (int k = 0; k < 3; ++k)
    rgb[k] = static_cast<int>(std::lround(kRamp[i][static_cast<std::size_t>(k)] * (1 - w) +
                                          kRamp[i + 1][static_cast<std::size_t>(k)] * w));
  return RgbColour(rgb[0], rgb[1], rgb[2]);
}

std::vector<double> LinearTicks(double lo, double hi,
                                const std::function<bool(const std::vector<double>&)>& fit) {
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return {};
  const int top = static_cast<int>(std::floor(std::log10(hi - lo)));
  std::vector<std::vector<double>> candidates;  // coarse to fine
  for (int e = top + 1; e >= top - 2; --e)
    for (const double m : {5.0, 2.5, 2.0, 1.0}) {
      const double step = m * std::pow(10.0, e);
      std::vector<double> ticks;
      for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + 1e-9 * step; ++k) {
        ticks.push_back(std::fabs(k) < 0.5 ? 0.0 : k * step);
        if (ticks.size() > 12) break;
      }
      if (ticks.size() >= 2 && ticks.size() <= 12) candidates.push_back(std::move(ticks));
    }
  const std::vector<double>* best = nullptr;
  for (const auto& c : candidates)
    if (c.size() >= 4 && c.size() <= 8 && fit(c)) {
      const auto distance = [](const std::vector<double>& t) {
        return std::abs(static_cast<int>(t.size()) - 6);
      };
      if (!best || distance(c) < distance(*best)) best = &c;
    }
  if (best) return *best;
  for (auto c = candidates.rbegin(); c != candidates.rend(); ++c)
    if (c->size() <= 8 && fit(*c)) return *c;
  return candidates.empty() ? std::vector<double>{} : candidates.front();
}

std::string TickText(double value, double step) {
  if (value == 0) return "0";
  int decimals = 0;
  if (step > 0) {
    const double l = std::log10(step);
    decimals = std::max(0, -static_cast<int>(std::floor(l + 1e-9)));
    // 2.5 and its like need one more.
    const double scaled = step * std::pow(10.0, decimals);
    if (std::fabs(scaled - std::round(scaled)) > 1e-6) ++decimals;
  } else {
    // No step (a legend): up to four significant digits, no trailing zeros.
    const std::string t = PrintfText(value, std::chars_format::general, 4);
    const std::size_t e = t.find('e');
    if (e == std::string::npos) return Minus(t);
    const int exponent = std::stoi(t.substr(e + 1));
    return Minus(t.substr(0, e) + "×10" + Superscript(exponent));
  }
  return Minus(PrintfText(value, std::chars_format::fixed, std::min(decimals, 12)));
}

FigureLayout DrawFigure(const Figure& figure, DrawingSurface& surface, FigurePanels panels) {
  return FigureDrawer(figure, surface, panels).Draw();
}

}  // namespace morlan
