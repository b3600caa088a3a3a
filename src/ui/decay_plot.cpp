/*
 * Paints one decay in two panels, both from the data last given to SetData. SetData and
 * ShowAutocorrelation just store their argument and ask for a repaint; paintEvent works out the
 * scales, the curves and, if wanted, the autocorrelation anew each time. Both panels place times
 * through the same function, so a residual stands right under its channel.
 */
#include "ui/decay_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace morlan {
namespace {

constexpr int kLeft = 56, kRight = 12, kTop = 10, kBottom = 30, kGap = 18;

// A value's place between `low` and `high` on a pixel span.
double Scale(double v, double low, double high, double from, double to) {
  // An empty range gives `from` instead of a division by zero. Passing the bottom pixel as `from`
  // and the top one as `to` makes an axis point upwards: 5 on 0..10 between 200 and 100 gives 150.
  return high > low ? from + (v - low) / (high - low) * (to - from) : from;
}

}  // namespace

// Divides each lagged sum by the sum of squares, so r[0] is 1: {1, -1, 1, -1} has the sum 4 and
// gives {1, -0.75, 0.5}. The mean is not subtracted, and longer lags are not scaled up for their
// fewer terms. The result is empty when there are no residuals, when they are all zero or when the
// sum is NaN, which the negated test also catches.
std::vector<double> ResidualAutocorrelation(const std::vector<double>& e) {
  double s0 = 0;
  for (double x : e) s0 += x * x;
  std::vector<double> r;
  if (!(s0 > 0)) return r;
  for (std::size_t k = 0; k <= e.size() / 2; ++k) {
    double s = 0;
    for (std::size_t i = 0; i + k < e.size(); ++i) s += e[i] * e[i + k];
    r.push_back(s / s0);
  }
  return r;
}

DecayPlot::DecayPlot(QWidget* parent) : QWidget(parent) {
  setMinimumSize(360, 240);
  setAutoFillBackground(true);
  setPalette(QPalette(Qt::white));
}

void DecayPlot::SetData(std::optional<DecayPlotData> plotted) {
  data_ = std::move(plotted);
  update();
}

void DecayPlot::ShowAutocorrelation(bool on) {
  autocorrelation_ = on;
  update();
}

void DecayPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int w = width(), h = height();
  // The main panel gets 7/10 of the height left after margins and gap: at a height of 240, 182 px
  // are left, so it ends at 10 + 127 = 137 and the lower panel runs from 155 to 210.
  const int mainBottom = kTop + (h - kTop - kBottom - kGap) * 7 / 10;
  const int resTop = mainBottom + kGap, resBottom = h - kBottom;
  const QRect mainRect(kLeft, kTop, w - kLeft - kRight, mainBottom - kTop);
  const QRect resRect(kLeft, resTop, w - kLeft - kRight, resBottom - resTop);
  p.setPen(Qt::black);
  p.drawRect(mainRect);
  p.drawRect(resRect);
  if (!data_ || data_->counts.empty()) {
    p.drawText(mainRect, Qt::AlignCenter, QStringLiteral("No decay chosen"));
    return;
  }
  const DecayPlotData& d = *data_;
  const double tEnd = static_cast<double>(d.counts.size()) * d.channelWidthNs;
  const auto x = [&](double t) { return Scale(t, 0, tEnd, mainRect.left(), mainRect.right()); };
  const double peak = *std::max_element(d.counts.begin(), d.counts.end());
  // The top is the next full decade, and at least 10 counts: a peak of 4200 gives 4, that is 1e4.
  const double top = std::ceil(std::log10(std::max(peak, 10.0)));
  const double bottomDecade = 0;  // one count
  // The axis starts at -0.3, about half a count, and smaller values are raised to 0.5, so a zero
  // lands on the bottom edge instead of at minus infinity.
  const auto y = [&](double counts) {
    return Scale(std::log10(std::max(counts, 0.5)), bottomDecade - 0.3, top, mainRect.bottom(),
                 mainRect.top());
  };
  // Decades and times.
  p.setPen(QColor(210, 210, 210));
  for (int dec = 0; dec <= static_cast<int>(top); ++dec)
    p.drawLine(QPointF(mainRect.left(), y(std::pow(10.0, dec))),
               QPointF(mainRect.right(), y(std::pow(10.0, dec))));
  p.setPen(Qt::black);
  for (int dec = 0; dec <= static_cast<int>(top); ++dec)
    p.drawText(QRectF(0, y(std::pow(10.0, dec)) - 8, kLeft - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("1e%1").arg(dec));
  // A power of ten, doubled if it would give more than ten steps: 50 ns is labelled each 10 ns,
  // 200 ns each 20 ns. The lower limit of 1e-9 keeps the logarithm finite.
  const double step = std::pow(10.0, std::floor(std::log10(std::max(tEnd / 5, 1e-9))));
  for (double t = 0; t <= tEnd + 1e-9; t += step * (tEnd / step > 10 ? 2 : 1))
    p.drawText(QRectF(x(t) - 30, resBottom + 2, 60, 14), Qt::AlignHCenter, QString::number(t, 'g', 4));
  p.drawText(QRectF(kLeft, h - 14, w - kLeft - kRight, 14), Qt::AlignHCenter, QStringLiteral("Time / ns"));
  p.save();
  p.translate(12, (mainRect.top() + mainRect.bottom()) / 2.0);
  p.rotate(-90);
  p.drawText(QRectF(-60, -8, 120, 16), Qt::AlignCenter, QStringLiteral("Counts"));
  p.restore();

  p.setClipRect(mainRect);
  // The response, scaled to the decay's peak.
  if (!d.irf.empty()) {
    const double irfPeak = *std::max_element(d.irf.begin(), d.irf.end());
    if (irfPeak > 0) {
      // Channels below one count on the decay's scale break the line.
      QPainterPath path;
      bool drawing = false;
      for (std::size_t k = 0; k < d.irf.size(); ++k) {
        const double scaled = d.irf[k] / irfPeak * peak;
        if (scaled < 1) {
          drawing = false;
          continue;
        }
        const QPointF pt(x((static_cast<double>(k) + 0.5) * d.channelWidthNs), y(scaled));
        drawing ? path.lineTo(pt) : path.moveTo(pt);
        drawing = true;
      }
      p.setPen(QPen(QColor(40, 120, 220), 1));
      p.drawPath(path);
    }
  }
  p.setPen(QPen(QColor(90, 90, 90), 2));
  // Empty channels get no point, having no place on a logarithmic axis. The 0.5 puts a count in
  // the middle of its channel.
  for (std::size_t k = 0; k < d.counts.size(); ++k)
    if (d.counts[k] > 0)
      p.drawPoint(QPointF(x((static_cast<double>(k) + 0.5) * d.channelWidthNs), y(d.counts[k])));
  if (!d.fitted.empty()) {
    const double from = static_cast<double>(d.fitFirst) * d.channelWidthNs;
    // The marks stand on the outer edges of the fitted channels: with 0.05 ns channels, fitFirst
    // 20 and 100 fitted values they are at 1 ns and 6 ns.
    const double to = static_cast<double>(d.fitFirst + d.fitted.size()) * d.channelWidthNs;
    p.setPen(QPen(QColor(0, 150, 0), 1, Qt::DashLine));
    p.drawLine(QPointF(x(from), mainRect.top()), QPointF(x(from), mainRect.bottom()));
    p.drawLine(QPointF(x(to), mainRect.top()), QPointF(x(to), mainRect.bottom()));
    QPainterPath path;
    for (std::size_t k = 0; k < d.fitted.size(); ++k) {
      const QPointF pt(x((static_cast<double>(d.fitFirst + k) + 0.5) * d.channelWidthNs), y(d.fitted[k]));
      k == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    p.setPen(QPen(QColor(220, 30, 30), 2));
    p.drawPath(path);
  }
  p.setClipping(false);

  // The residual panel.
  std::vector<double> values = d.weightedResiduals;
  double xFrom = static_cast<double>(d.fitFirst) * d.channelWidthNs;
  double xStep = d.channelWidthNs;
  if (autocorrelation_) {
    // Lag k drawn at k channel widths: a time lag on the same axis.
    values = ResidualAutocorrelation(d.weightedResiduals);
    xFrom = 0;
  }
  double span = 0;
  for (double v : values) span = std::max(span, std::fabs(v));
  // Autocorrelations lie within -1..1, so their scale is fixed. Residuals are scaled to the
  // largest one but never below 1, so that small ones still look small.
  span = autocorrelation_ ? 1.0 : std::max(span, 1.0);
  const auto ry = [&](double v) { return Scale(v, -span, span, resRect.bottom(), resRect.top()); };
  p.setPen(QColor(160, 160, 160));
  p.drawLine(QPointF(resRect.left(), ry(0)), QPointF(resRect.right(), ry(0)));
  p.setPen(Qt::black);
  p.drawText(QRectF(0, resRect.top(), kLeft - 4, 14), Qt::AlignRight, QString::number(span, 'g', 2));
  p.drawText(QRectF(0, resRect.bottom() - 14, kLeft - 4, 14), Qt::AlignRight, QString::number(-span, 'g', 2));
  p.drawText(QRectF(resRect.left() + 4, resRect.top() + 2, 300, 14), Qt::AlignLeft,
             autocorrelation_ ? QStringLiteral("Autocorrelation of the weighted residuals")
                              : QStringLiteral("Weighted residuals"));
  p.setClipRect(resRect);
  p.setPen(QPen(QColor(90, 90, 90), 2));
  for (std::size_t k = 0; k < values.size(); ++k) {
    const double t = xFrom + (static_cast<double>(k) + (autocorrelation_ ? 0 : 0.5)) * xStep;
    p.drawPoint(QPointF(x(t), ry(values[k])));
  }
}

}  // namespace morlan
