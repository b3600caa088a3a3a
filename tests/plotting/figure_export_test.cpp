// The figure view rendered for real: measured with the fonts it is drawn
// in, and written as PNG, SVG and PDF.
#include "ui/surface/figure_export.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <set>

#include "figure_checks.h"
#include "ui/surface/qimage_surface.h"

namespace morlan {
namespace {

using test::ExpectCleanLayout;

TEST(RenderedFigure, KeepsTextsApartWithTheFontsItIsDrawnIn) {
  for (const auto& c : test::FigureCases())
    for (const int dpi : {96, 300}) {
      SCOPED_TRACE(c.name + " at " + std::to_string(dpi) + " dpi");
      const double tpp = 1440.0 / dpi;
      QImageSurface surface(tpp);
      // The plot window's first size on screen, the export size at 300 dpi.
      const double w = dpi == 96 ? 5000 : 1600 * tpp, h = dpi == 96 ? 5000 : 1200 * tpp;
      surface.Resize(w, h);
      ExpectCleanLayout(DrawFigure(c.figure, surface), w, h, c.figure.kind != FigureKind::SternVolmer);
    }
}

// The text content of every <text> element, and the point count of every
// <polyline>, of an SVG.
struct SvgContent {
  std::vector<std::string> texts;
  std::vector<int> polylinePoints;
};

SvgContent ParseSvg(const QByteArray& svg) {
  SvgContent out;
  QXmlStreamReader xml(svg);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("text")) {
      out.texts.push_back(
          xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().toStdString());
    } else if (xml.name() == QLatin1String("polyline")) {
      const QString points = xml.attributes().value(QLatin1String("points")).toString();
      out.polylinePoints.push_back(static_cast<int>(
          points.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size()));
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return out;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(FigureFiles, SvgHoldsTheTitlesTheLegendAndOneLinePerCurve) {
  const Figure f = test::DecayFigure(5e-9, 1e-3, 5, false);
  const SvgContent svg = ParseSvg(RenderFigure(f, FigureFormat::Svg, {}));
  for (const char* t : {"t / ns", "I", "[Q] / M", "0", "0.0025", "0.005", "0.0075", "0.01"})
    EXPECT_TRUE(Contains(svg.texts, t)) << t;
  // Each fitted curve is one line through its 49 points; nothing else has
  // as many points.
  EXPECT_EQ(std::count(svg.polylinePoints.begin(), svg.polylinePoints.end(), 49), 5);
  EXPECT_EQ(std::count_if(svg.polylinePoints.begin(), svg.polylinePoints.end(),
                          [](int n) { return n > 5 && n != 49; }),
            0);

  const SvgContent sv = ParseSvg(RenderFigure(test::SternVolmerFigure(0.05, 1.6, 6), FigureFormat::Svg, {}));
  for (const char* t : {"[Q] / M", "measured", "fit"}) EXPECT_TRUE(Contains(sv.texts, t)) << t;
  // A text needing glyphs of another font comes in runs, one per font.
  std::string all;
  for (const std::string& t : sv.texts) all += t;
  for (const char* t : {"Φ₀/Φ", "Δ(Φ₀/Φ) / 10⁻⁴"}) EXPECT_NE(all.find(t), std::string::npos) << t;
}

TEST(FigureFiles, PdfIsOnePageOfTheAskedPhysicalSize) {
  const QByteArray pdf =
      RenderFigure(test::DecayFigure(5e-9, 1e-3, 3, false), FigureFormat::Pdf, {1600, 1200, 300});
  ASSERT_TRUE(pdf.startsWith("%PDF"));
  // 1600 x 1200 pixels at 300 dpi are 384 x 288 points.
  const QRegularExpressionMatch box =
      QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"))
          .match(QString::fromLatin1(pdf));
  ASSERT_TRUE(box.hasMatch());
  EXPECT_NEAR(box.captured(1).toDouble(), 384, 0.5);
  EXPECT_NEAR(box.captured(2).toDouble(), 288, 0.5);
  EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
  // Vectors and text, no picture of them.
  EXPECT_EQ(pdf.indexOf("/Subtype /Image"), -1);
  EXPECT_NE(pdf.indexOf("/Font"), -1);
}

TEST(FigureFiles, PngHasTheAskedPixelsAndResolutionAndIsDrawn) {
  struct Row {
    FigureSize size;
  } rows[] = {{{1600, 1200, 300}}, {{640, 480, 96}}, {{3000, 1000, 600}}};
  for (const Row& r : rows) {
    const QImage image =
        QImage::fromData(RenderFigure(test::SternVolmerFigure(0.05, 1.6, 6), FigureFormat::Png, r.size));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), r.size.width);
    EXPECT_EQ(image.height(), r.size.height);
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, r.size.dpi, 1);
    // Not blank: dark ink (frame, text, markers) and the fit's red.
    long dark = 0, red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.lightness() < 80) ++dark;
        if (c.red() > 150 && c.green() < 80) ++red;
      }
    EXPECT_GT(dark, static_cast<long>(image.width()) * image.height() / 200);
    EXPECT_GT(red, 0);
  }
}

TEST(FigureFiles, RefusesSizesOutOfRangeAndUnknownExtensions) {
  const Figure f = test::DecayFigure(5e-9, 1e-3, 1, false);
  EXPECT_TRUE(RenderFigure(f, FigureFormat::Png, {0, 100, 300}).isEmpty());
  EXPECT_TRUE(RenderFigure(f, FigureFormat::Png, {100, 100, 5}).isEmpty());
  EXPECT_TRUE(RenderFigure(f, FigureFormat::Png, {kMaxFigurePixels + 1, 100, 300}).isEmpty());
  EXPECT_FALSE(ExportFigure(f, "figure.gif", {}));
  EXPECT_FALSE(ExportFigure(f, "no/such/folder/figure.png", {}));
  EXPECT_EQ(FigureFormatOf("A.PDF"), FigureFormat::Pdf);
}

}  // namespace
}  // namespace morlan
