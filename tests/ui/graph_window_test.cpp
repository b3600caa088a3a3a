// The plot window on the offscreen platform, with the Graph that draws on
// it as the session builds one.

// The shared fixture first: it brings the session's headers before Qt's.
#include "ui/graph_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPushButton>

#include "app_fixture.h"
#include "graph_window_placement.h"
#include "plotting/graph.h"

namespace morlan {
namespace {

using morlan::test::EnsureApp;

constexpr int kPlotSize = 5000;  // twips, as the workflows size a plot
constexpr Colour kRed = RgbColour(255, 0, 0);

// A plot window with its Graph, shown at the workflows' size.
struct PlotWindow {
  PlotWindow() {
    window.SetGraph(&graph);
    graph.SetSize(0, 1000, kPlotSize, kPlotSize);
  }
  ~PlotWindow() { window.SetGraph(nullptr); }
  GraphWindow window;
  Graph graph{window.Window(), window.Surface()};
};

TEST(GraphWindow, StartsHiddenWithItsCaptionAndCopyButton) {
  EnsureApp();
  GraphWindow w;
  Graph g(w.Window(), w.Surface());
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Graph"));
  EXPECT_EQ(w.copyButton()->text(), QStringLiteral("CopytoClip"));
}

TEST(GraphWindow, SurfaceFillsTheWindowAboveTheButtonStrip) {
  EnsureApp();
  PlotWindow p;
  GraphWindow& w = p.window;
  ASSERT_TRUE(w.isVisible());
  const int strip = TwipsToPixels(kStripHeight, &w);
  for (QSize size : {w.size(), QSize(500, 400), QSize(220, 120)}) {
    w.resize(size);
    EXPECT_EQ(w.picture()->geometry(), QRect(0, 0, w.width(), w.height() - strip));
    EXPECT_EQ(w.Surface().Image().deviceIndependentSize().toSize(), w.picture()->size());
    EXPECT_EQ(w.copyButton()->y(), w.height() - strip);
    EXPECT_TRUE(w.rect().contains(w.copyButton()->geometry()));
  }
}

TEST(GraphWindow, ShowsWhatTheGraphDrew) {
  EnsureApp();
  PlotWindow p;
  p.graph.View(0, 1, 1, 0);
  p.graph.VFill(0.25, 0.75, 0.75, 0.25, kRed);
  const QImage shown = p.window.picture()->grab().toImage();
  const QPoint centre(shown.width() / 2, shown.height() / 2);
  EXPECT_EQ(shown.pixelColor(centre), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::white));
}

TEST(GraphWindow, CopyButtonPutsThePlotOnTheClipboard) {
  EnsureApp();
  PlotWindow p;
  p.graph.View(0, 1, 1, 0);
  p.graph.VFill(0, 1, 1, 0, kRed);
  QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
  p.window.copyButton()->click();
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  EXPECT_EQ(copied.size(), p.window.Surface().Image().size());  // device pixels
  EXPECT_EQ(copied.pixelColor(copied.width() / 2, copied.height() / 2), QColor(Qt::red));
}

TEST(GraphWindow, ReadingTheSizeAndSettingItAgainKeepsTheWindow) {
  EnsureApp();
  PlotWindow p;
  test::ExpectPlacingWithItsOwnSizeKeepsIt(p.graph, p.window);
}

}  // namespace
}  // namespace morlan
