#include "ui/surface/qimage_surface.h"

#include <QBuffer>
#include <QClipboard>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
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

void QImageSurface::Line(double x1, double y1, double x2, double y2, Colour colour) {
  Draw({Op::Kind::Line, x1, y1, x2, y2, colour, fillColour_, fillStyle_, fontPoints_, {}});
}

void QImageSurface::Point(double x, double y, Colour colour) {
  Draw({Op::Kind::Point, x, y, 0, 0, colour, fillColour_, fillStyle_, fontPoints_, {}});
}

void QImageSurface::Rectangle(double x1, double y1, double x2, double y2, Colour colour) {
  Draw({Op::Kind::Rectangle, x1, y1, x2, y2, colour, fillColour_, fillStyle_, fontPoints_, {}});
}

void QImageSurface::FilledRectangle(double x1, double y1, double x2, double y2, Colour colour) {
  Draw({Op::Kind::FilledRectangle, x1, y1, x2, y2, colour, fillColour_, fillStyle_, fontPoints_, {}});
}

void QImageSurface::Circle(double x, double y, double radius, Colour outline) {
  Draw({Op::Kind::Circle, x, y, radius, 0, outline, fillColour_, fillStyle_, fontPoints_, {}});
}

void QImageSurface::Print(const std::string& text) {
  Draw({Op::Kind::Text, posX_, posY_, 0, 0, 0, fillColour_, fillStyle_, fontPoints_, text});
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
  // Lines and boxes are one crisp pixel wide in their exact colour; discs
  // and text are smoothed.
  painter.setRenderHint(QPainter::Antialiasing, op.kind == Op::Kind::Circle);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  QPen pen(ToQColor(op.colour), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  switch (op.kind) {
    case Op::Kind::Line:
      painter.setPen(pen);
      painter.drawLine(centre(op.x1, op.y1), centre(op.x2, op.y2));
      break;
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
      painter.drawEllipse(centre(op.x1, op.y1), r, r);
      break;
    }
    case Op::Kind::Text: {
      const QFont font = LabelFont(op.fontPoints, twipsPerPixel_);
      painter.setFont(font);
      const QPointF baseline(pixel(op.x1), pixel(op.y1) + QFontMetricsF(font).ascent());
      const QString text = QString::fromStdString(op.text);
      // A thin white halo keeps a label readable where it crosses a grid
      // line (the minus of a raised exponent sits on its decade line).
      const int halo = std::max(1, static_cast<int>(std::lround(font.pixelSize() / 13.0)));
      painter.setPen(Qt::white);
      for (int dy = -halo; dy <= halo; ++dy)
        for (int dx = -halo; dx <= halo; ++dx)
          if (dx != 0 || dy != 0) painter.drawText(baseline + QPointF(dx, dy), text);
      painter.setPen(Qt::black);
      painter.drawText(baseline, text);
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

bool QImageSurface::SavePng(const std::string& path, std::string* failure) const {
  if (image_.isNull()) return Fail(failure, "the plot is empty");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image_.save(&buffer, "PNG")) return Fail(failure, "the image cannot be encoded as PNG");
  return Commit(path, bytes, failure);
}

bool QImageSurface::SaveSvg(const std::string& path, const std::string& title, std::string* failure) const {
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
  if (!painter.begin(&generator)) return Fail(failure, "the drawing cannot be encoded as SVG");
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  painter.setClipRect(QRect(QPoint(0, 0), size));
  for (const Op& op : ops_) Paint(painter, op);
  if (!painter.end()) return Fail(failure, "the drawing cannot be encoded as SVG");
  return Commit(path, bytes, failure);
}

}  // namespace morlan
