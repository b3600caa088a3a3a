// QImageSurface: the drawing surface on a QImage, usable without a display
// (offscreen Qt), so plots can be shown in a window, copied to the
// clipboard and written as PNG and SVG.
//
// Coordinates and sizes come in twips. The surface has width /
// TwipsPerPixel x height / TwipsPerPixel pixels, and a position maps to the
// pixel it falls in; lines and outlines are one pixel wide. Text is black,
// in Nimbus Sans (DejaVu Sans where that is missing, IPAGothic for
// Japanese), its size in points converted at 1440 / TwipsPerPixel dots per
// inch. A call with a non-finite coordinate draws nothing.
//
// The image may hold pixelRatio x pixelRatio device pixels per surface
// pixel (as on a high-density screen): the plot looks the same, label
// offsets included, only finer, which suits printing.
//
// The image is always persistent: it keeps what was drawn until Clear, and
// a Resize keeps the part that still fits. Besides the image the surface
// keeps a display list of the drawing calls since the last Clear, which
// SaveSvg replays as vector graphics.
//
// Text and the clipboard need a QGuiApplication (the offscreen platform is
// enough); the surface creates none.
#pragma once

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"

class QPainter;

namespace morlan {

class QImageSurface : public DrawingSurface {
 public:
  static constexpr double kDefaultTwipsPerPixel = 15;  // a 96-dpi screen

  static constexpr int kMaxPixelRatio = 8;

  // A twipsPerPixel that is not a positive finite number is taken as 15;
  // pixelRatio is kept within 1..kMaxPixelRatio.
  explicit QImageSurface(double twipsPerPixel = kDefaultTwipsPerPixel, int pixelRatio = 1);

  void Clear() override;
  double Width() const override { return width_; }
  double Height() const override { return height_; }
  void Resize(double width, double height) override;
  void Line(double x1, double y1, double x2, double y2, Colour colour) override;
  void Point(double x, double y, Colour colour) override;
  void Rectangle(double x1, double y1, double x2, double y2, Colour colour) override;
  void FilledRectangle(double x1, double y1, double x2, double y2, Colour colour) override;
  void SetFillColour(Colour colour) override { fillColour_ = colour; }
  void SetFillStyle(int style) override { fillStyle_ = style; }
  void Circle(double x, double y, double radius, Colour outline) override;
  void SetFontSize(double points) override { fontPoints_ = points; }
  void SetDrawingPosition(double x, double y) override {
    posX_ = x;
    posY_ = y;
  }
  void Print(const std::string& text) override;
  double TwipsPerPixel() const override { return twipsPerPixel_; }
  void SetPersistent(bool on) override { persistent_ = on; }
  // Clears the application's clipboard and puts the image on it; nothing
  // without a QGuiApplication.
  void CopyImageToClipboard() override;
  // Measured with the font the text is drawn in.
  double TextWidth(const std::string& text, double points) const override;
  double TextHeight(double points) const override;
  void PrintRotated(const std::string& text) override;
  // Lines wider than one pixel are smoothed.
  void SetLineWidth(double twips) override { lineWidth_ = std::isfinite(twips) ? std::max(twips, 0.0) : 0; }
  void Polyline(const std::vector<std::pair<double, double>>& points, Colour colour) override;
  void FilledPolygon(const std::vector<std::pair<double, double>>& points, Colour colour) override;
  void SetTextHalo(bool on) override { halo_ = on; }

  // The image in device pixels (PixelRatio() per surface pixel each way).
  const QImage& Image() const { return image_; }
  int PixelRatio() const { return pixelRatio_; }
  bool Persistent() const { return persistent_; }
  // Write the file through ReplaceFileContents; false on failure, with the
  // reason in `failure` when given.
  bool SavePng(const std::string& path, std::string* failure = nullptr) const;
  bool SaveSvg(const std::string& path, const std::string& title = {}, std::string* failure = nullptr) const;
  // The drawing as a one-page vector PDF of the surface's size at its
  // resolution (1440 / TwipsPerPixel dots per inch).
  bool SavePdf(const std::string& path, const std::string& title = {}, std::string* failure = nullptr) const;
  // The PNG, SVG and PDF bytes; empty on failure.
  QByteArray PngBytes() const;
  QByteArray SvgBytes(const std::string& title = {}) const;
  QByteArray PdfBytes(const std::string& title = {}) const;

  // Called after every change of the image (a window repaints from it).
  void SetChangeCallback(std::function<void()> callback) { onChange_ = std::move(callback); }

  // One recorded drawing call, in twips, with the fill and font state it
  // was drawn with.
  struct Op {
    enum class Kind { Line, Point, Rectangle, FilledRectangle, Circle, Text, RotatedText, Polyline, Polygon };
    Kind kind = Kind::Line;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Circle: centre and radius in x2
    Colour colour = 0;
    Colour fillColour = 0;
    int fillStyle = 1;
    double fontPoints = 8;
    std::string text;
    double lineWidth = 0;  // twips; 0 is one pixel
    bool halo = true;
    std::vector<std::pair<double, double>> points;  // Polyline, Polygon
  };
  const std::vector<Op>& DisplayList() const { return ops_; }

 private:
  void Draw(Op op);
  Op Make(Op::Kind kind, double x1, double y1, double x2, double y2, Colour colour) const;
  void Replay(QPainter& painter) const;
  void Paint(QPainter& painter, const Op& op) const;
  void Changed();

  double twipsPerPixel_;
  int pixelRatio_;
  double width_ = 0;
  double height_ = 0;
  QImage image_;
  std::vector<Op> ops_;
  Colour fillColour_ = 0;
  int fillStyle_ = 1;  // transparent until the first solid fill
  double fontPoints_ = 8;
  double posX_ = 0;
  double posY_ = 0;
  bool persistent_ = false;
  double lineWidth_ = 0;
  bool halo_ = true;
  std::function<void()> onChange_;
};

}  // namespace morlan
