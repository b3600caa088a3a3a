#include "ui/surface/qimage_surface.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace morlan {
namespace {

constexpr Colour kRed = RgbColour(255, 0, 0);
constexpr Colour kGreen = RgbColour(0, 160, 0);
const QRgb kWhite = qRgb(255, 255, 255);

QRgb Rgb(Colour c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }

// Pixels whose every channel is below `level`: the ink of black text.
int DarkPixels(const QImage& image, const QRect& area, int level = 128) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qRed(p) < level && qGreen(p) < level && qBlue(p) < level) ++n;
    }
  return n;
}

struct SurfaceFixture : ::testing::Test {
  QImageSurface surface;  // 15 twips per pixel
  SurfaceFixture() {
    surface.Resize(5000, 4000);
    surface.Clear();
  }
  QRgb At(int x, int y) const { return surface.Image().pixel(x, y); }
};

using QImageSurfaceDrawing = SurfaceFixture;

TEST_F(QImageSurfaceDrawing, SizesItsImageInPixelsOfTheGivenTwips) {
  EXPECT_EQ(surface.Image().size(), QSize(333, 267));
  EXPECT_EQ(surface.Width(), 5000);
  EXPECT_EQ(surface.TwipsPerPixel(), 15);
  QImageSurface fine(5);
  fine.Resize(5000, 4000);
  EXPECT_EQ(fine.Image().size(), QSize(1000, 800));
  QImageSurface odd(-3, 0);
  EXPECT_EQ(odd.TwipsPerPixel(), 15);
  EXPECT_EQ(odd.PixelRatio(), 1);
}

TEST(QImageSurfaceDensity, DrawsTheSamePictureWithMoreDevicePixels) {
  QImageSurface dense(15, 3);
  dense.Resize(5000, 4000);
  dense.Clear();
  EXPECT_EQ(dense.TwipsPerPixel(), 15) << "label offsets stay those of the screen";
  EXPECT_EQ(dense.Image().size(), QSize(999, 801));
  dense.Line(0, 1500, 5000, 1500, kRed);  // surface row 100: device rows 300..302
  for (int y = 300; y <= 302; ++y) EXPECT_EQ(dense.Image().pixel(50, y), Rgb(kRed)) << y;
  EXPECT_EQ(dense.Image().pixel(50, 299), kWhite);
  EXPECT_EQ(dense.Image().pixel(50, 303), kWhite);
}

TEST_F(QImageSurfaceDrawing, DrawsOnePixelLinesThroughThePixelTheTwipsFallIn) {
  surface.Line(0, 1500, 5000, 1500, kRed);    // row 100
  surface.Line(1514, 0, 1514, 4000, kGreen);  // column 100 (1514 / 15 = 100.9)
  EXPECT_EQ(At(50, 100), Rgb(kRed));
  EXPECT_EQ(At(50, 99), kWhite);
  EXPECT_EQ(At(50, 101), kWhite);
  EXPECT_EQ(At(100, 50), Rgb(kGreen));
  EXPECT_EQ(At(101, 50), kWhite);
  EXPECT_EQ(At(0, 100), Rgb(kRed)) << "the line reaches the edge";
}

TEST_F(QImageSurfaceDrawing, FillsCirclesByTheFillStyle) {
  surface.SetFillColour(kGreen);
  surface.SetFillStyle(0);
  surface.Circle(1500, 1500, 150, kRed);  // centre pixel 100, radius 10 pixels
  EXPECT_EQ(At(100, 100), Rgb(kGreen));
  EXPECT_EQ(At(100, 100 + 12), kWhite);
  surface.SetFillStyle(1);
  surface.Circle(3000, 1500, 150, kRed);
  EXPECT_EQ(At(200, 100), kWhite) << "transparent inside";
  const QRgb rim = At(210, 100);
  EXPECT_GT(qRed(rim), 200);
  EXPECT_LT(qGreen(rim), 120);
}

TEST_F(QImageSurfaceDrawing, DrawsRectanglesPointsAndFilledBoxes) {
  surface.SetFillStyle(1);
  surface.Rectangle(150, 150, 750, 750, kRed);  // pixels 10..50
  EXPECT_EQ(At(10, 30), Rgb(kRed));
  EXPECT_EQ(At(50, 30), Rgb(kRed));
  EXPECT_EQ(At(30, 30), kWhite);
  surface.FilledRectangle(1500, 1500, 1800, 1650, kGreen);  // pixels 100..120 x 100..110
  EXPECT_EQ(At(100, 100), Rgb(kGreen));
  EXPECT_EQ(At(120, 110), Rgb(kGreen));
  EXPECT_EQ(At(121, 110), kWhite);
  surface.Point(3000, 3000, kRed);
  EXPECT_EQ(At(200, 200), Rgb(kRed));
  EXPECT_EQ(At(201, 200), kWhite);
}

TEST_F(QImageSurfaceDrawing, PrintsBlackTextBelowAndRightOfTheDrawingPosition) {
  surface.SetFontSize(10);
  surface.SetDrawingPosition(1500, 1500);
  surface.Print("10");
  const QRect box(100, 100, 30, 18);
  EXPECT_GT(DarkPixels(surface.Image(), box), 15);
  EXPECT_EQ(DarkPixels(surface.Image(), QRect(0, 0, 333, 99)), 0) << "nothing above";
  EXPECT_EQ(DarkPixels(surface.Image(), QRect(0, 0, 99, 267)), 0) << "nothing to the left";
  surface.SetFontSize(20);
  surface.SetDrawingPosition(1500, 3000);
  surface.Print("20");
  EXPECT_GT(DarkPixels(surface.Image(), QRect(100, 200, 60, 36)), 2 * DarkPixels(surface.Image(), box))
      << "a larger size draws larger glyphs";
}

// A glyph missing from every font is drawn as the same box, whatever the
// character; real glyphs of two characters differ.
QImage Glyph(const char* text) {
  QImageSurface s;
  s.Resize(1500, 900);
  s.Clear();
  s.SetFontSize(20);
  s.SetDrawingPosition(150, 150);
  s.Print(text);
  return s.Image();
}

TEST(QImageSurfaceFonts, DrawsGreekAndJapaneseWithRealGlyphs) {
  const std::pair<const char*, const char*> pairs[] = {
      {"\u03c4", "\u03a6"},  // tau, Phi
      {"\u86cd", "\u5149"},  // the two characters of "fluorescence"
  };
  for (const auto& [a, b] : pairs) {
    const QImage first = Glyph(a);
    EXPECT_GT(DarkPixels(first, first.rect()), 10) << a;
    EXPECT_TRUE(first != Glyph(b)) << a << " and " << b;
  }
}

TEST_F(QImageSurfaceDrawing, KeepsItsImageWhenResizedAndForgetsItOnClear) {
  int changes = 0;
  surface.SetChangeCallback([&] { ++changes; });
  surface.FilledRectangle(0, 0, 150, 150, kRed);
  surface.Resize(7500, 6000);
  EXPECT_EQ(surface.Image().size(), QSize(500, 400));
  EXPECT_EQ(At(5, 5), Rgb(kRed));
  EXPECT_EQ(At(450, 350), kWhite);
  EXPECT_EQ(surface.DisplayList().size(), 1u);
  surface.Clear();
  EXPECT_EQ(At(5, 5), kWhite);
  EXPECT_TRUE(surface.DisplayList().empty());
  EXPECT_EQ(changes, 3);
}

TEST_F(QImageSurfaceDrawing, IgnoresNonFiniteCoordinates) {
  const QImage before = surface.Image();
  surface.Line(std::nan(""), 0, 100, 100, kRed);
  surface.Circle(INFINITY, 10, 30, kRed);
  surface.SetDrawingPosition(-INFINITY, 0);
  surface.Print("x");
  EXPECT_EQ(surface.Image(), before);
  EXPECT_TRUE(surface.DisplayList().empty());
}

TEST_F(QImageSurfaceDrawing, CopiesItsImageToTheClipboard) {
  surface.FilledRectangle(0, 0, 300, 300, kGreen);
  QGuiApplication::clipboard()->setText("old");
  surface.CopyImageToClipboard();
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), surface.Image());
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

struct QImageSurfaceFiles : SurfaceFixture {
  QString dir = QDir::tempPath() + "/qimage_surface_" +
                QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { QDir().mkpath(dir); }
  void TearDown() override { QDir(dir).removeRecursively(); }
  std::string Path(const char* name) const { return (dir + "/" + name).toStdString(); }
};

TEST_F(QImageSurfaceFiles, WritesThePngItShows) {
  surface.SetFillStyle(0);
  surface.SetFillColour(kRed);
  surface.Circle(1500, 1500, 45, kRed);
  ASSERT_TRUE(surface.SavePng(Path("plot.png")));
  QImage read(QString::fromStdString(Path("plot.png")));
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), surface.Image());
  EXPECT_FALSE(surface.SavePng(Path("no/such/folder/plot.png")));
}

TEST_F(QImageSurfaceFiles, ReplaysTheDrawingSinceTheLastClearAsSvg) {
  surface.FilledRectangle(0, 0, 4995, 3990, kGreen);
  surface.Clear();  // forgotten
  surface.SetFillStyle(0);
  surface.SetFillColour(kRed);
  surface.Circle(1500, 1500, 90, kRed);
  surface.Line(0, 3000, 5000, 3000, kGreen);
  surface.SetFontSize(10);
  surface.SetDrawingPosition(3000, 600);
  surface.Print("10");
  ASSERT_TRUE(surface.SaveSvg(Path("plot.svg"), "Decay Curves"));
  QSvgRenderer svg(QString::fromStdString(Path("plot.svg")));
  ASSERT_TRUE(svg.isValid());
  QImage drawn(surface.Image().size(), QImage::Format_RGB32);
  drawn.fill(Qt::white);
  QPainter p(&drawn);
  svg.render(&p);
  p.end();
  EXPECT_EQ(drawn.pixel(100, 100), Rgb(kRed));
  EXPECT_EQ(drawn.pixel(50, 200), Rgb(kGreen));
  EXPECT_EQ(drawn.pixel(300, 250), kWhite) << "what was cleared is not in the file";
  EXPECT_GT(DarkPixels(drawn, QRect(200, 40, 30, 18)), 10);
  EXPECT_FALSE(surface.SaveSvg(Path("no/such/folder/plot.svg")));
}

}  // namespace
}  // namespace morlan
