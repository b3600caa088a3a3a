// Commands that arrive while an analysis lets pending events run: those
// that would replace or change the document, the sheet or the result table
// are refused; the others work as at any time.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "quenching_sheets.h"
#include "session_fixture.h"
#include "workflows/editing.h"
#include "workflows/session.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

using test::SessionFixture;

constexpr double kKq2 = 5e9;  // M-1 s-1

// Another document on disk, with its own sheet and no results, under a
// name of its own (the test cases run in parallel).
std::string OtherDocument(const std::string& name) {
  const auto path = std::filesystem::temp_directory_path() / name;
  SessionFixture other;
  other.ws.SetCellText(1, 1, "0.5");
  other.ws.SetCellText(1, 2, "0.7");
  EXPECT_TRUE(other.session.SaveDocument(path.string()));
  return path.string();
}

// A normalized decay sheet with one result in the table (its row current),
// a block selected on the sheet, text on the clipboard and in the edit box.
void Prepare(SessionFixture& f) {
  test::TypeDynamicDecays(f, {{1, test::kTau0Ns}}, kKq2);
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  f.TypeField(PanelField::kq2, "1e9");
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  f.ws.ResultGrid.SetRow(1);
  f.ws.ResultGrid.SetCol(1);
  f.ws.SelectCell(1, 1);
  f.ws.Sheet.SetSelectionEnd(2, 2);
  f.views.clipboard.text = "7\t8\r\n";
  f.TypeField(PanelField::Edit, "9");
}

// All that a command could change: the document as it would be saved, the
// result table as shown, the cursor pair, the edit box, the settings
// dialog's visibility.
std::string State(SessionFixture& f) {
  const TextGrid& results = f.ws.ResultGrid;
  return WriteDocument(f.ws) + BlockText(results, 0, 0, results.Rows() - 1, results.Cols() - 1) +
         std::to_string(f.ws.ResultCursor) + "/" + std::to_string(f.ws.ResultRowEnd) + "/" +
         f.ws.panel.Text(PanelField::Edit) + (f.views.settingsWindow.visible ? "/shown" : "/hidden");
}

TEST(RunningAnalysis, CommandsThatChangeTheDocumentAreRefusedAndChangeNothing) {
  const std::string other = OtherDocument("running_analysis_refused.mrl");
  const std::vector<std::pair<const char*, std::function<void(Session&)>>> commands = {
      {"New", [](Session& s) { s.mnuNew_Click(); }},
      {"Open", [](Session& s) { s.mnuOpen_Click(); }},
      {"OpenDocument", [&](Session& s) { s.OpenDocument(other); }},
      {"Cut", [](Session& s) { s.mnuCut_Click(); }},
      {"Paste", [](Session& s) { s.mnuPaste_Click(); }},
      {"Delete", [](Session& s) { s.MSHFlexGrid1_KeyDown(SheetKey::Delete); }},
      {"typing on the sheet", [](Session& s) { s.MSHFlexGrid1_KeyPress("4"); }},
      {"Enter in the edit box", [](Session& s) { s.txtEdit_KeyDown(EditKey::Enter); }},
      {"Restore", [](Session& s) { s.cmdRestore_Click(); }},
      {"Clear All", [](Session& s) { s.cmdClearAll_Click(); }},
      {"Del Row", [](Session& s) { s.cmdDelRow_Click(); }},
      {"Set Cursor", [](Session& s) { s.cmdSetCursor_Click(); }},
      {"Set Parameters", [](Session& s) { s.mnuSetParameters_Click(); }},
  };
  for (const auto& [name, command] : commands) {
    SessionFixture f;
    Prepare(f);
    f.views.files.answers = {other};
    std::string before, during;
    f.views.pump.onPump = [&] {
      if (!before.empty()) return;
      before = State(f);
      command(f.session);
      during = State(f);
      f.session.DecayAnalyzer.cmdSTOP_Click();
    };
    ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done) << name;
    EXPECT_EQ(during, before) << name;
    EXPECT_EQ(f.Messages(), std::vector<std::string>{kFitRunningMessage}) << name;
    EXPECT_TRUE(f.views.files.filters.empty()) << name << ": nobody is asked for a file";

    // Once the fit has ended the same command does change something. (The
    // fit's result row became the result table's current cell.)
    f.views.pump.onPump = nullptr;
    f.ws.ResultGrid.SetRow(1);
    const std::string after = State(f);
    command(f.session);
    EXPECT_NE(State(f), after) << name;
  }
  std::filesystem::remove(other);
}

TEST(RunningAnalysis, SavingCopyingMovingAndHelpStayUsable) {
  const auto path = std::filesystem::temp_directory_path() / "running_analysis_saved.mrl";
  std::filesystem::remove(path);
  SessionFixture f;
  Prepare(f);
  f.views.files.answers = {path.string()};
  std::string sheetCopy, resultCopy;
  int rowAfterDown = 0;
  f.views.pump.onPump = [&] {
    if (!sheetCopy.empty()) return;
    f.session.mnuSaveAs_Click();
    f.session.mnuCopy_Click();
    sheetCopy = f.views.clipboard.text;
    f.session.cmdCopy_Click();
    resultCopy = f.views.clipboard.text;
    f.ws.SelectCell(1, 1);
    f.ws.Sheet.SetRow(2);  // the grid moves its current cell before the key reaches the logic
    f.session.MSHFlexGrid1_KeyDown(SheetKey::Down);
    rowAfterDown = f.ws.Sheet.Row();
    f.session.mnuHelp_Click();
    f.session.DecayAnalyzer.cmdSTOP_Click();
  };
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  EXPECT_TRUE(f.Messages().empty()) << f.Messages().front();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(sheetCopy.substr(0, 2), "0\t");
  EXPECT_EQ(resultCopy.substr(0, 7), "Method\t");
  EXPECT_EQ(rowAfterDown, 2);
  EXPECT_EQ(f.ws.panel.Text(PanelField::Edit), f.ws.GetCellText(2, 1)) << "the edit box follows the move";
  EXPECT_EQ(f.views.help.requested.size(), 1u);
  std::filesystem::remove(path);
}

// The fault this guards against: Open was taken during a fit, and the fit's
// row then went into the document opened meanwhile.
TEST(RunningAnalysis, AResultAfterARefusedOpenGoesIntoTheDocumentTheFitStartedOn) {
  const std::string other = OtherDocument("running_analysis_stop.mrl");
  struct Case {
    const char* analysis;
    void (*prepare)(SessionFixture&);
    CommandStatus (Session::*run)();
    bool stop;  // the decay analyzer has a STOP button
    const char* method;
  };
  const Case cases[] = {
      {"decay, ended by STOP",
       [](SessionFixture& f) {
         test::TypeDynamicDecays(f, {{1, test::kTau0Ns}}, kKq2);
         ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
         f.TypeField(PanelField::kq2, "1e9");
       },
       &Session::mnuDecayCurveAnalysis_Click, true, "Decay"},
      {"Stern-Volmer",
       [](SessionFixture& f) {
         test::TypeIntensities(f, {{1, test::kTau0Ns}}, [](double Q) { return 1 + kKq2 * 5e-9 * Q; });
       },
       &Session::mnuSternVolmerAnalysis_Click, false, "SV"},
  };
  for (const Case& c : cases) {
    SessionFixture f;
    c.prepare(f);
    const std::string sheetBefore = BlockText(f.ws.Sheet, 1, 1, 9, 4);
    const std::string captionBefore = f.ws.panel.WindowCaption();
    f.views.files.answers = {other};
    bool asked = false;
    f.views.pump.onPump = [&] {
      if (asked) return;
      asked = true;
      f.session.mnuOpen_Click();
      if (c.stop) f.session.DecayAnalyzer.cmdSTOP_Click();
    };
    ASSERT_EQ((f.session.*c.run)(), CommandStatus::Done) << c.analysis;
    ASSERT_TRUE(asked) << c.analysis;
    EXPECT_EQ(f.Messages(), std::vector<std::string>{kFitRunningMessage}) << c.analysis;
    EXPECT_EQ(BlockText(f.ws.Sheet, 1, 1, 9, 4), sheetBefore) << c.analysis;
    EXPECT_EQ(f.ws.panel.WindowCaption(), captionBefore) << c.analysis;
    EXPECT_EQ(f.ws.ResultRowEnd, 2) << c.analysis;
    EXPECT_EQ(f.ws.Results[1].Method, c.method) << c.analysis;

    // Opened after the fit, the other document comes without that row.
    ASSERT_TRUE(f.session.OpenDocument(other)) << c.analysis;
    EXPECT_EQ(f.ws.ResultRowEnd, 1) << c.analysis;
    EXPECT_EQ(f.ws.GetCellText(1, 1), "0.5") << c.analysis;
  }
  std::filesystem::remove(other);
}

}  // namespace
}  // namespace morlan
