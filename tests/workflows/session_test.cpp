#include "workflows/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quenching_sheets.h"
#include "session_fixture.h"
#include "support/file_bytes.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

using test::SessionFixture;

TEST(Session, StartsWithTheMainWindowPlacedAndThePlotWindowsPositioned) {
  SessionFixture f;
  const RecordingWindow& main = f.views.mainWindow;
  EXPECT_TRUE(main.visible);
  EXPECT_EQ(main.rect.top, 0);
  EXPECT_EQ(main.rect.left, 6500);
  EXPECT_EQ(main.rect.width, 8160);
  EXPECT_EQ(main.rect.height, 9750);

  EXPECT_FALSE(f.views.graph1Window.visible);
  EXPECT_EQ(f.views.graph1Window.rect.top, 0);
  EXPECT_EQ(f.views.graph1Window.rect.left, 1000);
  EXPECT_FALSE(f.views.graph2Window.visible);
  EXPECT_EQ(f.views.graph2Window.rect.top, 5000);
  EXPECT_EQ(f.views.graph2Window.rect.left, 1000);

  // The load step has run.
  EXPECT_EQ(f.ws.Sheet.Row(), 1);
  EXPECT_EQ(f.ws.Sheet.Col(), 1);
  EXPECT_EQ(f.ws.Sheet.TextAt(9, 0), "Φ");
  EXPECT_EQ(f.Result(0, 6), "Se");
  EXPECT_FALSE(f.session.FitRunning());
}

TEST(Session, LeavesAMinimisedMainWindowWhereItIs) {
  RecordingViews views;
  views.mainWindow.minimised = true;
  Session session(views.Views());
  EXPECT_FALSE(views.mainWindow.visible);
  EXPECT_EQ(views.mainWindow.rect.left, 0);
}

TEST(Session, FindsTheHelpFileInTheProgramsFolderKeepingItsCase) {
  SessionFixture f;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(f.session.HelpFile, exe.parent_path().string() + "/MORLANHELP.HLP");
  EXPECT_EQ(Session::HelpFilePath("/"), "/MORLANHELP.HLP");
  EXPECT_EQ(Session::HelpFilePath("/opt/Morlan"), "/opt/Morlan/MORLANHELP.HLP");

  f.session.mnuHelp_Click();  // the engine has no help to show; nothing follows
  EXPECT_EQ(f.views.help.requested, std::vector<std::string>{f.session.HelpFile});
  EXPECT_TRUE(f.Messages().empty());
}

TEST(Session, SetParametersShowsTheSettingsDialogAndLoadsItOnce) {
  SessionFixture f;
  f.ws.settings.AssessmentMode = 0;
  f.session.mnuSetParameters_Click();
  const RecordingWindow& dialog = f.views.settingsWindow;
  EXPECT_TRUE(dialog.visible);
  EXPECT_EQ(dialog.rect.top, 1000);
  EXPECT_EQ(dialog.rect.left, 5000);
  EXPECT_EQ(dialog.rect.width, 3645);
  EXPECT_EQ(dialog.rect.height, 5085);
  EXPECT_EQ(dialog.focuses, 1);
  EXPECT_EQ(f.Result(0, 6), "R2");  // the first showing redrew the result table

  f.session.SettingsOK_Click();
  EXPECT_FALSE(dialog.visible);
  f.ws.SetResultCellText(0, 6, "kept");
  f.session.mnuSetParameters_Click();
  EXPECT_TRUE(dialog.visible);
  EXPECT_EQ(f.Result(0, 6), "kept");
}

TEST(Session, OutputSettingsTakeEffectAtOnce) {
  SessionFixture f;
  f.session.opnTime_Click(0);
  f.session.opnIscale_Click(1);
  f.session.opnMethod_Click(0);
  EXPECT_EQ(f.ws.settings.TimeScale, 0);
  EXPECT_EQ(f.ws.settings.IntensityScale, 1);
  EXPECT_EQ(f.ws.settings.LogMode, 0);

  f.ws.Results[1] = ResultRecord{"SV", 1, 0, 0, 5e9, 0, 0.75, "OK", 0, 1.5};
  f.ws.ResultRowEnd = 2;
  f.session.opnAssessment_Click(0);
  EXPECT_EQ(f.Result(0, 6), "R2");
  EXPECT_EQ(f.Result(1, 6), ".75");
  f.session.opnAssessment_Click(7);  // no such option: the mode stays, the table is redrawn
  EXPECT_EQ(f.ws.settings.AssessmentMode, 0);
  f.session.opnAssessment_Click(1);
  EXPECT_EQ(f.Result(1, 6), "1.5");
}

TEST(Session, PanelChoicesReachTheWorksheet) {
  SessionFixture f;
  f.session.opnModel_Click(12);
  EXPECT_EQ(f.ws.Model, 12);
  EXPECT_EQ(f.ws.panel.ModelOption(), 12);
  EXPECT_EQ(f.ws.panel.Kq1Caption(), "kq2/M-1s-1");
  f.session.Check1_Click(1);
  f.session.Check2_Click(1);
  f.session.opnFitRegion_Click(0);
  EXPECT_EQ(f.ws.FixKq2, 1);
  EXPECT_EQ(f.ws.FixF, 1);
  EXPECT_EQ(f.ws.FitRegionMode, 1);
}

TEST(Session, DocumentEditAndResultCommandsWorkOnItsWorksheet) {
  SessionFixture f;
  test::TypeIntensities(f, {{1, test::kTau0Ns}}, [](double Q) { return 1 + 0.025 * Q; });
  ASSERT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "session_test_document.mrl";
  ASSERT_TRUE(f.session.SaveDocument(path.string()));

  SessionFixture g;
  ASSERT_TRUE(g.session.OpenDocument(path.string()));
  std::filesystem::remove(path);
  EXPECT_EQ(g.ws.GetCellText(1, 3), "0.02");
  EXPECT_EQ(g.ws.ResultRowEnd, 2);
  EXPECT_EQ(g.Result(1, 0), "SV");
  EXPECT_FALSE(g.session.OpenDocument("/nonexistent/folder/none.mrl"));
  EXPECT_EQ(g.Messages().size(), 1u);

  g.session.cmdClearAll_Click();
  EXPECT_EQ(g.ws.ResultRowEnd, 1);
  g.ws.SelectCell(1, 2);
  g.session.mnuCopy_Click();
  EXPECT_EQ(g.views.clipboard.text, "0.01\r\n");
  g.ws.Normalized = true;
  g.ws.SelectCell(1, 5);
  g.session.mnuPaste_Click();
  EXPECT_EQ(g.ws.GetCellText(1, 5), "0.01");
  EXPECT_FALSE(g.ws.Normalized);
  g.session.mnuNew_Click();
  EXPECT_EQ(g.ws.GetCellText(1, 1), "");
}

// A field that reads as an infinite number ("1e309") has no place in a
// fit or a report: every command that reads the panel refuses it first.
TEST(Session, EveryCommandRefusesAFieldThatIsNotAFiniteNumber) {
  const struct {
    PanelField field;
    const char* text;
    const char* message;
  } fields[] = {
      {PanelField::K, "1e309", "The value of K is not a finite number."},
      {PanelField::Tolerance, "-1e400", "The value of residual is not a finite number."},
      {PanelField::Iteration, "9e999", "The value of Iteration is not a finite number."},
  };
  const std::vector<CommandStatus (*)(Session&)> commands = {
      [](Session& s) { return s.mnuNormalization_Click(); },
      [](Session& s) { return s.mnuSternVolmerAnalysis_Click(); },
      [](Session& s) { return s.mnuCalcSternVolmer_Click(); },
      [](Session& s) { return s.mnuDecayCurveAnalysis_Click(); },
      [](Session& s) { return s.EstimateInitialParameters(AnalysisMethod::SternVolmer); },
      [](Session& s) { return s.CompareModels(AnalysisMethod::SternVolmer); },
  };
  for (const auto& f : fields) {
    for (const auto command : commands) {
      SessionFixture g;
      test::TypeIntensities(g, {{1, test::kTau0Ns}}, [](double Q) { return 1 + 5e9 * 5e-9 * Q; });
      g.TypeField(f.field, f.text);
      EXPECT_EQ(command(g.session), CommandStatus::Refused) << f.text;
      EXPECT_EQ(g.Messages(), std::vector<std::string>{f.message});
      EXPECT_EQ(g.ws.ResultRowEnd, 1);
      EXPECT_FALSE(g.views.sternVolmerAnalyzer.Window().IsVisible());
    }
  }
}

std::string FirstMessage(const SessionFixture& f) { return f.Messages().empty() ? "" : f.Messages().front(); }

using morlan::test::FileBytes;

// A document from another writer may give the sheet fewer columns than the
// program's own 21: the commands work on the columns it has.
TEST(Session, ADocumentWithTenColumnsOpensRunsEveryCommandAndKeepsItsSize) {
  const auto dir = std::filesystem::temp_directory_path() / "session_test_ten_columns";
  std::filesystem::create_directories(dir);
  constexpr double kq2 = 5e9;
  {
    SessionFixture author;
    author.ws.Sheet.SetCols(10);
    author.TypeField(PanelField::kq2, "1e9");
    for (int c = 1; c <= 9; ++c) {
      const double Q = 0.01 * (c - 1), ratio = 1 + kq2 * test::kTau0Ns * 1e-9 * Q;
      author.TypeColumn(c, Q, {{1, test::kTau0Ns / ratio}}, 1 / ratio);
      author.ws.SetCellText(10, c, "note " + std::to_string(c));
    }
    ASSERT_TRUE(author.session.SaveDocument((dir / "ten.mrl").string()));
  }
  const std::string original = FileBytes(dir / "ten.mrl");
  ASSERT_NE(original.find("\r\nCols= 10 \r\n"), std::string::npos);

  SessionFixture f;
  ASSERT_TRUE(f.session.OpenDocument((dir / "ten.mrl").string())) << FirstMessage(f);
  EXPECT_EQ(f.ws.Sheet.Cols(), 10);
  ASSERT_TRUE(f.session.SaveDocument((dir / "again.mrl").string()));
  EXPECT_EQ(FileBytes(dir / "again.mrl"), original);

  EXPECT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  EXPECT_EQ(f.ws.DataCount, 9);
  EXPECT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  EXPECT_EQ(f.session.mnuCalcDecayCurve_Click(), CommandStatus::Done);
  EXPECT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);
  EXPECT_EQ(f.ws.DataCount, 9);
  EXPECT_EQ(f.session.mnuCalcSternVolmer_Click(), CommandStatus::Done);
  EXPECT_TRUE(f.Messages().empty()) << FirstMessage(f);
  ASSERT_EQ(f.ws.ResultRowEnd, 3);
  for (int i = 1; i <= 2; ++i) EXPECT_NEAR(f.ws.Results[static_cast<std::size_t>(i)].Kq2 / kq2, 1, 1e-3);

  ASSERT_TRUE(f.session.SaveDocument((dir / "results.mrl").string()));
  SessionFixture g;
  ASSERT_TRUE(g.session.OpenDocument((dir / "results.mrl").string()));
  EXPECT_EQ(g.ws.Sheet.Rows(), 11);
  EXPECT_EQ(g.ws.Sheet.Cols(), 10);
  for (int r = 1; r < 11; ++r)
    for (int c = 1; c < 10; ++c) EXPECT_EQ(g.ws.Sheet.TextAt(r, c), f.ws.Sheet.TextAt(r, c)) << r << "," << c;
  EXPECT_EQ(g.ws.ResultRowEnd, 3);
  std::filesystem::remove_all(dir);
}

// Cells of rows the sheet lacks read as empty, so the commands end with
// the messages they give for empty cells.
TEST(Session, ASheetLackingRowsReadsTheirCellsAsEmpty) {
  const auto path = std::filesystem::temp_directory_path() / "session_test_short_sheet.mrl";
  struct Case {
    int rows;
    CommandStatus normalization;
    std::vector<std::string> messages;  // of Normalization, then Stern-Volmer Analysis
  };
  const Case cases[] = {
      {9, CommandStatus::Done, {kIntensityDataMessage}},
      {4, CommandStatus::Refused, {kBlankCellsMessage, kIntensityDataMessage}},
  };
  for (const Case& c : cases) {
    {
      SessionFixture author;
      test::TypeIntensities(author, {{1, test::kTau0Ns}}, [](double Q) { return 1 + 0.025 * Q; });
      test::TypeDynamicDecays(author, {{1, test::kTau0Ns}}, 5e9);
      author.ws.Sheet.SetRows(c.rows);
      ASSERT_TRUE(author.session.SaveDocument(path.string()));
    }
    SessionFixture f;
    ASSERT_TRUE(f.session.OpenDocument(path.string())) << FirstMessage(f);
    EXPECT_EQ(f.ws.Sheet.Rows(), c.rows);
    EXPECT_EQ(f.session.mnuNormalization_Click(), c.normalization) << c.rows;
    EXPECT_EQ(f.session.mnuSternVolmerAnalysis_Click(), CommandStatus::Refused) << c.rows;
    EXPECT_EQ(f.Messages(), c.messages) << c.rows;
    EXPECT_EQ(f.ws.ResultRowEnd, 1);
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace morlan
