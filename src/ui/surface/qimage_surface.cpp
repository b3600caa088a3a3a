#include "ui/surface/qimage_surface.h"

#include <QBuffer>
#include <QClipboard>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygonF>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "core/replace_file.h"

namespace morlan {
namespace {

constexpr int kMaxPixels = 16384;  // per side; larger requests are cut
constexpr double kTwipsPerPoint = 20;

QColor ToQColor(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// Surface pixels of a twips extent, limited so the device image stays
// within kMaxPixels.
int PixelExtent(double twips, double tpp, int ratio) {
  const double px = std::round(twips / tpp);
  if (!(px > 0)) return 0;
  return static_cast<int>(std::min(px, static_cast<double>(kMaxPixels / ratio)));
}

// The brush of a fill style: 0 solid, 1 transparent, 2..7 hatches
// (horizontal, vertical, upward diagonal, downward diagonal, cross,
// diagonal cross); any other style is transparent.
QBrush FillBrush(int style, Colour colour) {
  static constexpr Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                               Qt::VerPattern,   Qt::BDiagPattern,    Qt::FDiagPattern,
                                               Qt::CrossPattern, Qt::DiagCrossPattern};
  if (style < 0 || style > 7) return Qt::NoBrush;
  const Qt::BrushStyle s = kStyles[style];
  if (s == Qt::NoBrush) return Qt::NoBrush;
  return QBrush(ToQColor(colour), s);
}

QFont LabelFont(double points, double tpp) {
  QFont font;
  font.setFamilies(
      {QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("IPAGothic")});
  font.setStyleHint(QFont::SansSerif);
  const double px = std::round(points * kTwipsPerPoint / tpp);
  font.setPixelSize(static_cast<int>(std::clamp(px, 1.0, 1000.0)));
  return font;
}

bool Finite(const QImageSurface::Op& op) {
  return std::isfinite(op.x1) && std::isfinite(op.y1) && std::isfinite(op.x2) && std::isfinite(op.y2);
}

bool Commit(const std::string& path, const QByteArray& bytes, std::string* failure) {
  const auto wrong =
      ReplaceFileContents(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (wrong && failure) *failure = *wrong;
  return !wrong;
}

bool Fail(std::string* failure, const char* why) {
  if (failure) *failure = why;
  return false;
}

}  // namespace

QImageSurface::QImageSurface(double twipsPerPixel, int pixelRatio)
    : twipsPerPixel_(std::isfinite(twipsPerPixel) && twipsPerPixel > 0 ? twipsPerPixel
                                                                       : kDefaultTwipsPerPixel),
      pixelRatio_(std::clamp(pixelRatio, 1, kMaxPixelRatio)) {}

void QImageSurface::Changed() {
  if (onChange_) onChange_();
}

void QImageSurface::Clear() {
  if (!image_.isNull()) image_.fill(Qt::white);
  ops_.clear();
  posX_ = posY_ = 0;
  Changed();
}

void QImageSurface::Resize(double width, double height) {
  width_ = std::isfinite(width) ? std::max(width, 0.0) : 0;
  height_ = std::isfinite(height) ? std::max(height, 0.0) : 0;
  const QSize size(PixelExtent(width_, twipsPerPixel_, pixelRatio_) * pixelRatio_,
                   PixelExtent(height_, twipsPerPixel_, pixelRatio_) * pixelRatio_);
  if (size == image_.size()) return;
  QImage next(size, QImage::Format_RGB32);
  if (!next.isNull()) {
    next.setDevicePixelRatio(pixelRatio_);
    next.fill(Qt::white);
    if (!image_.isNull()) {
      QPainter p(&next);
      p.drawImage(0, 0, image_);
    }
  }
  image_ = std::move(next);
  Changed();
}

QImageSurface::Op QImageSurface::Make(Op::Kind kind, double x1, double y1, double x2, double y2,
                                      Colour colour) const {
  Op op;
  op.kind = kind;
  op.x1 = x1;
  op.y1 = y1;
  op.x2 = x2;
  op.y2 = y2;
  op.colour = colour;
  op.fillColour = fillColour_;
  op.fillStyle = fillStyle_;
  op.fontPoints = fontPoints_;
  op.lineWidth = lineWidth_;
  op.halo = halo_;
  return op;
}

void QImageSurface::Line(double x1, double y1, double x2, double y2, Colour colour) {
  Draw(Make(Op::Kind::Line, x1, y1, x2, y2, colour));
}

void QImageSurface::Point(double x, double y, Colour colour) {
  Draw(Make(Op::Kind::Point, x, y, 0, 0, colour));
}

void QImageSurface::Rectangle(double x1, double y1, double x2, double y2, Colour colour) {
  Draw(Make(Op::Kind::Rectangle, x1, y1, x2, y2, colour));
}

void QImageSurface::FilledRectangle(double x1, double y1, double x2, double y2, Colour colour) {
  Draw(Make(Op::Kind::FilledRectangle, x1, y1, x2, y2, colour));
}

void QImageSurface::Circle(double x, double y, double radius, Colour outline) {
  Draw(Make(Op::Kind::Circle, x, y, radius, 0, outline));
}

void QImageSurface::Print(const std::string& text) {
  Op op = Make(Op::Kind::Text, posX_, posY_, 0, 0, 0);
  op.text = text;
  Draw(std::move(op));
}

void QImageSurface::PrintRotated(const std::string& text) {
  Op op = Make(Op::Kind::RotatedText, posX_, posY_, 0, 0, 0);
  op.text = text;
  Draw(std::move(op));
}

void QImageSurface::Polyline(const std::vector<std::pair<double, double>>& points, Colour colour) {
  Op op = Make(Op::Kind::Polyline, 0, 0, 0, 0, colour);
  for (const auto& p : points)
    if (std::isfinite(p.first) && std::isfinite(p.second)) op.points.push_back(p);
  if (op.points.size() >= 2) Draw(std::move(op));
}

void QImageSurface::FilledPolygon(const std::vector<std::pair<double, double>>& points, Colour colour) {
  Op op = Make(Op::Kind::Polygon, 0, 0, 0, 0, colour);
  for (const auto& p : points)
    if (std::isfinite(p.first) && std::isfinite(p.second)) op.points.push_back(p);
  if (op.points.size() >= 3) Draw(std::move(op));
}

double QImageSurface::TextWidth(const std::string& text, double points) const {
  return QFontMetricsF(LabelFont(points, twipsPerPixel_)).horizontalAdvance(QString::fromStdString(text)) *
         twipsPerPixel_;
}

double QImageSurface::TextHeight(double points) const {
  return QFontMetricsF(LabelFont(points, twipsPerPixel_)).height() * twipsPerPixel_;
}

void QImageSurface::Draw(Op op) {
  if (!Finite(op)) return;
  ops_.push_back(std::move(op));
  if (!image_.isNull()) {
    QPainter painter(&image_);
    Paint(painter, ops_.back());
  }
  Changed();
}

void QImageSurface::Paint(QPainter& painter, const Op& op) const {
  // A twips position falls in pixel floor(x / tpp); lines run through the
  // pixel centres so that one-pixel lines stay crisp.
  const auto pixel = [this](double twips) { return std::floor(twips / twipsPerPixel_); };
  const auto centre = [&](double x, double y) { return QPointF(pixel(x) + 0.5, pixel(y) + 0.5); };
  // One-pixel lines and boxes are crisp in their exact colour; discs, text
  // and wider lines are smoothed.
  const double widthPx = std::max(1.0, op.lineWidth / twipsPerPixel_);
  const bool wide = widthPx > 1.5;
  painter.setRenderHint(QPainter::Antialiasing, op.kind == Op::Kind::Circle || wide);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  QPen pen(ToQColor(op.colour), wide ? widthPx : 1, Qt::SolidLine, wide ? Qt::RoundCap : Qt::SquareCap,
           wide ? Qt::RoundJoin : Qt::MiterJoin);
  // A wide line is placed on the exact position, a one-pixel one through
  // the pixel centre.
  const auto at = [&](double x, double y) {
    return wide ? QPointF(x / twipsPerPixel_, y / twipsPerPixel_) : centre(x, y);
  };
  switch (op.kind) {
    case Op::Kind::Line:
      painter.setPen(pen);
      painter.drawLine(at(op.x1, op.y1), at(op.x2, op.y2));
      break;
    case Op::Kind::Polyline: {
      QPolygonF line;
      for (const auto& p : op.points) line << at(p.first, p.second);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      painter.drawPolyline(line);
      break;
    }
    case Op::Kind::Polygon: {
      QPolygonF area;
      for (const auto& p : op.points) area << QPointF(p.first / twipsPerPixel_, p.second / twipsPerPixel_);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setPen(Qt::NoPen);
      painter.setBrush(ToQColor(op.colour));
      painter.drawPolygon(area);
      break;
    }
    case Op::Kind::Point:
      painter.fillRect(QRectF(pixel(op.x1), pixel(op.y1), 1, 1), ToQColor(op.colour));
      break;
    case Op::Kind::Rectangle:
      painter.setPen(pen);
      painter.setBrush(FillBrush(op.fillStyle, op.fillColour));
      painter.drawRect(QRectF(centre(op.x1, op.y1), centre(op.x2, op.y2)).normalized());
      break;
    case Op::Kind::FilledRectangle: {
      const QRectF r = QRectF(QPointF(pixel(op.x1), pixel(op.y1)), QPointF(pixel(op.x2), pixel(op.y2)))
                           .normalized()
                           .adjusted(0, 0, 1, 1);
      painter.fillRect(r, ToQColor(op.colour));
      break;
    }
    case Op::Kind::Circle: {
      const double r = op.x2 / twipsPerPixel_;
      painter.setPen(pen);
      painter.setBrush(FillBrush(op.fillStyle, op.fillColour));
      painter.drawEllipse(wide ? at(op.x1, op.y1) : centre(op.x1, op.y1), r, r);
      break;
    }
    case Op::Kind::Text:
    case Op::Kind::RotatedText: {
      const QFont font = LabelFont(op.fontPoints, twipsPerPixel_);
      painter.setFont(font);
      const QString text = QString::fromStdString(op.text);
      painter.save();
      QPointF baseline(pixel(op.x1), pixel(op.y1) + QFontMetricsF(font).ascent());
      if (op.kind == Op::Kind::RotatedText) {
        // Turned a quarter counter-clockwise about the box's top-left: the
        // text runs upward from the box's bottom-left.
        const double length = QFontMetricsF(font).horizontalAdvance(text);
        painter.translate(op.x1 / twipsPerPixel_, op.y1 / twipsPerPixel_ + length);
        painter.rotate(-90);
        baseline = QPointF(0, QFontMetricsF(font).ascent());
      }
      // A thin white halo keeps a label readable where it crosses a grid
      // line (the minus of a raised exponent sits on its decade line).
      if (op.halo) {
        const int halo = std::max(1, static_cast<int>(std::lround(font.pixelSize() / 13.0)));
        painter.setPen(Qt::white);
        for (int dy = -halo; dy <= halo; ++dy)
          for (int dx = -halo; dx <= halo; ++dx)
            if (dx != 0 || dy != 0) painter.drawText(baseline + QPointF(dx, dy), text);
      }
      painter.setPen(Qt::black);
      painter.drawText(baseline, text);
      painter.restore();
      break;
    }
  }
}

void QImageSurface::CopyImageToClipboard() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setImage(image_);
}

QByteArray QImageSurface::PngBytes() const {
  if (image_.isNull()) return {};
  QImage image = image_;
  // The resolution goes into the file, so a 300-dpi export prints at its size.
  const int dotsPerMetre = static_cast<int>(std::lround(1440 / twipsPerPixel_ * pixelRatio_ / 0.0254));
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

bool QImageSurface::SavePng(const std::string& path, std::string* failure) const {
  if (image_.isNull()) return Fail(failure, "the plot is empty");
  const QByteArray bytes = PngBytes();
  if (bytes.isEmpty()) return Fail(failure, "the image cannot be encoded as PNG");
  return Commit(path, bytes, failure);
}

void QImageSurface::Replay(QPainter& painter) const {
  const QSize size = image_.size() / pixelRatio_;
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  painter.setClipRect(QRect(QPoint(0, 0), size));
  for (const Op& op : ops_) Paint(painter, op);
}

QByteArray QImageSurface::SvgBytes(const std::string& title) const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QSize size = image_.size() / pixelRatio_;
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  generator.setResolution(static_cast<int>(std::lround(1440 / twipsPerPixel_)));
  if (!title.empty()) generator.setTitle(QString::fromStdString(title));
  QPainter painter;
  if (!painter.begin(&generator)) return {};
  Replay(painter);
  if (!painter.end()) return {};
  return bytes;
}

bool QImageSurface::SaveSvg(const std::string& path, const std::string& title, std::string* failure) const {
  const QByteArray bytes = SvgBytes(title);
  if (bytes.isEmpty()) return Fail(failure, "the drawing cannot be encoded as SVG");
  return Commit(path, bytes, failure);
}

QByteArray QImageSurface::PdfBytes(const std::string& title) const {
  const QSize size = image_.size() / pixelRatio_;
  if (size.isEmpty()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  const double dpi = 1440 / twipsPerPixel_;
  writer.setResolution(static_cast<int>(std::lround(dpi)));
  writer.setPageSize(QPageSize(QSizeF(size.width() / dpi * 72, size.height() / dpi * 72), QPageSize::Point,
                               QString(), QPageSize::ExactMatch));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setCreator(QStringLiteral("Morlan"));
  if (!title.empty()) writer.setTitle(QString::fromStdString(title));
  QPainter painter;
  if (!painter.begin(&writer)) return {};
  // The writer's resolution is rounded; scale surface pixels onto its own.
  const double scale = writer.resolution() / dpi;
  painter.scale(scale, scale);
  Replay(painter);
  if (!painter.end()) return {};
  return bytes;
}

bool QImageSurface::SavePdf(const std::string& path, const std::string& title, std::string* failure) const {
  const QByteArray bytes = PdfBytes(title);
  if (bytes.isEmpty()) return Fail(failure, "the drawing cannot be encoded as PDF");
  return Commit(path, bytes, failure);
}

}  // namespace morlan
