// The desktop program during a fit: menu items, buttons and keys that
// would change the document are refused through the same Session guard
// the logic has.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "app_fixture.h"
#include "ui/analyzer_window.h"
#include "workflows/document_commands.h"
#include "workflows/editing.h"
#include "workflows/estimate_command.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

using test::DesktopFixture;
using test::Key;
using test::TypeDynamicQuenching;

TEST(RunningAnalysisOnTheDesktop, OpenClearAllAndDeleteAreRefusedAndStopWritesIntoTheSameDocument) {
  const std::filesystem::path other = std::filesystem::temp_directory_path() / "running_analysis_desktop.mrl";
  {
    DesktopFixture writer;
    writer.ws().SetCellText(1, 1, "0.5");
    ASSERT_TRUE(SaveDocument(writer.ws(), other.string(), writer.messages));
  }
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), 5e9);
  f.Menu("Normalization");
  f.Menu("Decay Curve Analysis");  // one result for Clear All to clear
  ASSERT_EQ(f.ws().ResultRowEnd, 2);
  // The next fit would run a long time: no tolerance can be met.
  f.ws().panel.SetText(PanelField::Iteration, "20000");
  f.ws().panel.SetText(PanelField::Tolerance, "0");
  f.ws().SelectCell(1, 1);
  const std::string sheetBefore = BlockText(f.ws().Sheet, 1, 1, 9, 6);
  const QString titleBefore = f.main().windowTitle();

  f.files.answers = {other.string()};
  QTimer::singleShot(0, [&] {
    f.Menu("Open");
    f.main().button(QStringLiteral("Clear All"))->click();
    Key(f.main().sheet(), Qt::Key_Delete);
    f.app->decayAnalyzer().cmdSTOP()->click();
  });
  f.Menu("Decay Curve Analysis");

  EXPECT_EQ(f.messages.messages, std::vector<std::string>(3, kFitRunningMessage));
  EXPECT_TRUE(f.files.filters.empty());
  EXPECT_EQ(BlockText(f.ws().Sheet, 1, 1, 9, 6), sheetBefore);
  EXPECT_EQ(f.main().windowTitle(), titleBefore);
  EXPECT_EQ(f.ws().ResultRowEnd, 3);
  EXPECT_EQ(f.ws().ResultGrid.TextAt(2, 0), "Decay");
  EXPECT_EQ(f.ws().ResultGrid.TextAt(1, 0), "Decay");
  std::filesystem::remove(other);
}

// An estimate shows that it goes on and has its STOP in the status bar;
// STOP ends it with the fields as they were and takes both away.
TEST(RunningAnalysisOnTheDesktop, AnEstimateShowsItsProgressAndStopsWithItsButton) {
  DesktopFixture f;
  TypeDynamicQuenching(f.ws(), 5e9);
  const std::string kq2 = f.ws().panel.Text(PanelField::kq2);
  const auto progress = f.session().estimateProgress;
  bool shown = false;
  f.session().estimateProgress = [&](int steps) {
    progress(steps);
    QPushButton* stop = f.main().estimateStopButton();
    if (steps == 1 && stop && stop->isVisible()) {
      shown = true;
      stop->click();
    }
  };
  f.Menu("Estimate Initial Parameters");
  EXPECT_TRUE(shown);
  EXPECT_EQ(f.session().StatusLine(), kEstimateStoppedLine);
  EXPECT_EQ(f.ws().panel.Text(PanelField::kq2), kq2);
  ASSERT_NE(f.main().estimateStopButton(), nullptr);
  EXPECT_FALSE(f.main().estimateStopButton()->isVisible());

  f.session().estimateProgress = progress;
  f.Menu("Estimate Initial Parameters");
  EXPECT_NE(f.ws().panel.Text(PanelField::kq2), kq2) << "the next estimate runs to its end";
}

}  // namespace
}  // namespace morlan
