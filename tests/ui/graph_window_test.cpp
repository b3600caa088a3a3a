// The plot window on the offscreen platform, with the Graph that draws on
// it as the session builds one.

// The shared fixture first: it brings the session's headers before Qt's.
#include "ui/graph_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolButton>

#include "app_fixture.h"
#include "graph_window_placement.h"
#include "plotting/graph.h"
#include "support/recording_platform.h"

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
  EXPECT_EQ(test::Shown(w.copyButton()->text()), QStringLiteral("CopytoClip"));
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

TEST(GraphWindow, EnlargedRedrawsThePlotToFillTheWindow) {
  EnsureApp();
  PlotWindow p;
  p.graph.View(0, 1, 1, 0);
  p.graph.VFill(0.25, 0.75, 0.75, 0.25, kRed);
  p.window.resize(p.window.width() * 2, p.window.height() * 2);
  const QImage shown = p.window.picture()->grab().toImage();
  ASSERT_EQ(shown.size(), p.window.picture()->size());
  // The square is in the middle of the larger picture, not left in a corner.
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(shown.width() * 7 / 10, shown.height() * 7 / 10), QColor(Qt::red));
  EXPECT_EQ(shown.pixelColor(shown.width() / 5, shown.height() / 5), QColor(Qt::white));
}

// A plot of two decays with their figure.
void DrawDecays(Graph& g) {
  Figure f;
  f.kind = FigureKind::Decay;
  for (const double q : {0.0, 0.01}) {
    FigureSeries s{q, {}, {}, {}};
    for (int k = 0; k <= 48; ++k) s.markers.push_back({k * 1e-9, -k * (1 + 100 * q) / 20.0});
    f.series.push_back(s);
  }
  g.View(0, 0, 5e-8, -3);
  g.Axis(1e-8, 1, 1);
  g.SetFigure(f);
}

TEST(GraphWindow, FigureViewIsOffAtFirstAndRememberedOnceTurnedOn) {
  EnsureApp();
  {
    PlotWindow p;
    DrawDecays(p.graph);
    EXPECT_EQ(test::Shown(p.window.figureViewBox()->text()), QStringLiteral("Figure view"));
    EXPECT_FALSE(p.window.FigureViewOn());
    EXPECT_EQ(&p.window.ShownImage(), &p.window.Surface().Image());
    p.window.figureViewBox()->click();
    EXPECT_TRUE(p.window.FigureViewOn());
    // The figure, drawn at the picture's size, is what the window shows.
    const QImage& shown = p.window.ShownImage();
    EXPECT_EQ(&shown, &p.window.FigureSurface().Image());
    EXPECT_EQ(shown.deviceIndependentSize().toSize(), p.window.picture()->size());
    EXPECT_FALSE(p.window.FigureSurface().DisplayList().empty());
    p.window.resize(p.window.width() + 100, p.window.height());
    EXPECT_EQ(p.window.ShownImage().deviceIndependentSize().toSize(), p.window.picture()->size());
  }
  GraphWindow next;
  EXPECT_TRUE(next.FigureViewOn());
  next.figureViewBox()->click();
  EXPECT_FALSE(GraphWindow().FigureViewOn());
}

TEST(GraphWindow, CopyButtonCopiesTheFigureInFigureView) {
  EnsureApp();
  PlotWindow p;
  DrawDecays(p.graph);
  p.window.SetFigureViewOn(true);
  p.window.copyButton()->click();
  const QImage copied = QGuiApplication::clipboard()->image();
  EXPECT_EQ(copied.size(), p.window.FigureSurface().Image().size());
  EXPECT_EQ(copied, p.window.FigureSurface().Image().convertToFormat(copied.format()));
  EXPECT_NE(copied, p.window.Surface().Image().convertToFormat(copied.format()));
  p.window.SetFigureViewOn(false);
}

TEST(GraphWindow, ExportWritesTheFigureViewInTheFormatOfTheChosenName) {
  EnsureApp();
  QTemporaryDir dir;
  PlotWindow p;
  DrawDecays(p.graph);
  ScriptedFileDialog files;
  RecordingMessageBox messages;
  p.window.SetExportServices(&files, &messages);
  std::vector<FigureFormat> asked;
  p.window.SetSizeAsker([&asked](FigureFormat format) {
    asked.push_back(format);
    return std::optional<FigureSize>(FigureSize{320, 240, 96});
  });
  const std::string base = dir.filePath(QStringLiteral("figure")).toStdString();
  files.answers = {base, base + ".pdf", "", base + "-cancelled.svg"};
  p.window.exportButton()->click();
  const QImage png(QString::fromStdString(base + ".png"));  // a name without extension gets ".png"
  EXPECT_EQ(png.size(), QSize(320, 240));
  EXPECT_TRUE(p.window.ExportFigure());
  QFile pdf(QString::fromStdString(base + ".pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
  EXPECT_FALSE(p.window.ExportFigure());  // cancelled in the file dialog
  p.window.SetSizeAsker([](FigureFormat) { return std::optional<FigureSize>(); });
  EXPECT_FALSE(p.window.ExportFigure());  // cancelled in the size dialog
  EXPECT_FALSE(QFile::exists(QString::fromStdString(base + "-cancelled.svg")));
  EXPECT_EQ(asked, (std::vector<FigureFormat>{FigureFormat::Png, FigureFormat::Pdf}));
  EXPECT_EQ(files.filters.front(), kFigureFilter);
  EXPECT_TRUE(messages.messages.empty());

  files.answers = {dir.filePath(QStringLiteral("no/such/folder/f.svg")).toStdString()};
  p.window.SetSizeAsker({});
  EXPECT_FALSE(p.window.ExportFigure());
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].rfind("Could not write the figure to ", 0), 0u);

  const auto shortcuts = p.window.findChildren<QShortcut*>();
  ASSERT_EQ(shortcuts.size(), 1);
  EXPECT_EQ(shortcuts[0]->key(), QKeySequence(Qt::CTRL | Qt::Key_E));
}

// "Band" appears with a Stern-Volmer fit in the figure view and takes
// the band out of what the view draws and exports.
TEST(GraphWindow, TheBandBoxShowsAndHidesTheConfidenceBand) {
  test::DesktopFixture f;
  test::TypeDynamicQuenching(f.ws(), 5e9);
  f.ws().SetCellText(9, 4, "0.73");  // off the line: a band of some width
  GraphWindow& g = f.app->graph2();
  g.SetFigureViewOn(false);
  f.Menu("Stern-Volmer Analysis");
  QApplication::processEvents();
  EXPECT_TRUE(g.bandBox()->isHidden());
  g.SetFigureViewOn(true);
  QApplication::processEvents();
  ASSERT_FALSE(g.bandBox()->isHidden());
  ASSERT_TRUE(g.bandBox()->isChecked());
  EXPECT_FALSE(g.ShownFigure().band.empty());
  g.bandBox()->setChecked(false);
  EXPECT_TRUE(g.ShownFigure().band.empty());
  g.bandBox()->setChecked(true);  // as the next run finds it
  // A calculation has no band to show.
  f.Menu("Calc Stern-Volmer with Input param.");
  QApplication::processEvents();
  g.grab();
  QApplication::processEvents();
  EXPECT_TRUE(g.bandBox()->isHidden());
  g.SetFigureViewOn(false);
}

// A Stern-Volmer plot whose figure keeps the data of its views.
void DrawSternVolmer(Graph& g) {
  g.View(-0.01, 3, 0.055, -1);
  Figure f;
  f.kind = FigureKind::SternVolmer;
  FigureSeries s;
  for (const double q : {0.0, 0.01, 0.02, 0.03, 0.04, 0.05}) {
    const double ratio = (1 + 20 * q) * (1 + 10 * q);
    s.markers.push_back({q, ratio});
    f.quenching.concentration.push_back(q);
    f.quenching.intensityRatio.push_back(ratio);
    f.quenching.lifetimeRatio.push_back(1 + 20 * q);
    g.VCircle(q, ratio, 50, kRed, 0);
  }
  f.series.push_back(std::move(s));
  g.SetFigure(std::move(f));
}

TEST(GraphWindow, OffersTheViewsBesideAStern_VolmerPlotAndExportsTheChosenOneAsCsv) {
  EnsureApp();
  QTemporaryDir dir;
  PlotWindow p;
  GraphWindow& w = p.window;
  DrawDecays(p.graph);
  w.ShownImage();
  EXPECT_TRUE(w.viewButton()->isHidden());  // decays have no views

  DrawSternVolmer(p.graph);
  w.ShownImage();
  EXPECT_FALSE(w.viewButton()->isHidden());
  EXPECT_TRUE(w.rect().contains(w.viewButton()->geometry()));
  ASSERT_EQ(w.viewButton()->menu()->actions().size(), 4);
  w.viewButton()->menu()->actions()[3]->trigger();  // modified Stern-Volmer
  EXPECT_TRUE(w.FigureViewOn());
  EXPECT_EQ(w.ChosenView(), FigureKind::ModifiedSternVolmer);
  EXPECT_EQ(w.ShownFigure().kind, FigureKind::ModifiedSternVolmer);
  EXPECT_TRUE(w.viewButton()->menu()->actions()[3]->isChecked());
  EXPECT_FALSE(w.viewButton()->menu()->actions()[0]->isChecked());
  EXPECT_FALSE(w.ShownImage().isNull());

  ScriptedFileDialog files;
  RecordingMessageBox messages;
  w.SetExportServices(&files, &messages);
  w.SetSizeAsker([](FigureFormat) -> std::optional<FigureSize> {
    ADD_FAILURE() << "a CSV has no size to ask for";
    return std::nullopt;
  });
  const std::string path = dir.filePath(QStringLiteral("lehrer.csv")).toStdString();
  files.answers = {path};
  ASSERT_TRUE(w.ExportFigure());
  QFile csv(QString::fromStdString(path));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  EXPECT_TRUE(csv.readAll().startsWith(QStringLiteral("1/[Q] / M⁻¹,I₀/(I₀ − I)").toUtf8()));

  w.ChooseView(FigureKind::SternVolmer);
  EXPECT_EQ(w.ShownFigure().kind, FigureKind::SternVolmer);
  // The view outlasts a new plot of the same kind, and a decay plot shows itself.
  w.ChooseView(FigureKind::ApparentConstant);
  DrawSternVolmer(p.graph);
  EXPECT_EQ(w.ShownFigure().kind, FigureKind::ApparentConstant);
  DrawDecays(p.graph);
  EXPECT_EQ(w.ShownFigure().kind, FigureKind::Decay);
}

}  // namespace
}  // namespace morlan
