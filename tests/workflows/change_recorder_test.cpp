// Undo steps as snapshots of the worksheet: each kind of change, taken back
// and made again, gives exactly the texts and the Normalized flag it had.
#include "workflows/change_recorder.h"

#include <gtest/gtest.h>

#include <functional>

#include "quenching_sheets.h"
#include "session_fixture.h"
#include "workflows/editing.h"

namespace morlan {
namespace {

using test::SessionFixture;

// Everything a user sees of the document, and the Normalized flag.
std::string State(SessionFixture& f) {
  const TextGrid& s = f.ws.Sheet;
  const TextGrid& r = f.ws.ResultGrid;
  std::string state =
      BlockText(s, 0, 0, s.Rows() - 1, s.Cols() - 1) + BlockText(r, 0, 0, r.Rows() - 1, r.Cols() - 1);
  for (int i = 0; i < kPanelFieldCount; ++i)
    if (static_cast<PanelField>(i) != PanelField::Edit)
      state += f.ws.panel.Text(static_cast<PanelField>(i)) + "|";
  state += std::to_string(f.ws.panel.ModelOption()) + std::to_string(f.ws.ResultCursor) +
           std::to_string(f.ws.ResultRowEnd) + (f.ws.Normalized ? "N" : "-");
  return state;
}

// A normalized sheet with two results; the sheet's block (2,2)..(3,3) selected.
void Prepare(SessionFixture& f) {
  test::TypeDynamicDecays(f, {{1, test::kTau0Ns}}, 5e9);
  f.TypeField(PanelField::kq2, "1e9");
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  ASSERT_EQ(f.session.mnuCalcDecayCurve_Click(), CommandStatus::Done);
  f.ws.ResultGrid.SetRow(1);
  f.ws.ResultGrid.SetCol(1);
  f.ws.SelectCell(2, 2);
  f.ws.Sheet.SetSelectionEnd(3, 3);
}

TEST(ChangeRecorder, EachKindOfChangeIsUndoneAndRedoneExactly) {
  const std::pair<const char*, std::function<void(SessionFixture&)>> changes[] = {
      {"typing",
       [](SessionFixture& f) {
         f.ws.panel.SetText(PanelField::Edit, "42");
         f.session.txtEdit_KeyDown(EditKey::Enter);
       }},
      {"paste",
       [](SessionFixture& f) {
         f.views.clipboard.text = "1\t2\r\n3\t4\r\n";
         f.session.mnuPaste_Click();
       }},
      {"cut", [](SessionFixture& f) { f.session.mnuCut_Click(); }},
      {"delete", [](SessionFixture& f) { f.session.MSHFlexGrid1_KeyDown(SheetKey::Delete); }},
      {"field", [](SessionFixture& f) { FieldEdited(f.ws, PanelField::K, "3.5"); }},
      {"model", [](SessionFixture& f) { f.session.opnModel_Click(7); }},
      {"Clear All", [](SessionFixture& f) { f.session.cmdClearAll_Click(); }},
      {"Del Row", [](SessionFixture& f) { f.session.cmdDelRow_Click(); }},
      {"Set Cursor",
       [](SessionFixture& f) {
         f.ws.ResultGrid.SetRow(5);
         f.session.cmdSetCursor_Click();
       }},
      {"Normalization", [](SessionFixture& f) { f.session.mnuNormalization_Click(); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    SessionFixture f;
    Prepare(f);
    if (std::string(what) == "Normalization") {
      f.ws.SetCellText(3, 2, "2");
      f.ws.Normalized = false;
    }
    ChangeRecorder recorder(f.ws);
    const std::string before = State(f);
    change(f);
    const std::string after = State(f);
    ASSERT_NE(after, before);
    auto step = recorder.Take();
    ASSERT_TRUE(step);
    EXPECT_FALSE(recorder.Take());  // nothing more since
    recorder.Restore(step->before);
    EXPECT_EQ(State(f), before);
    EXPECT_FALSE(recorder.Take());
    recorder.Restore(step->after);
    EXPECT_EQ(State(f), after);
  }
}

TEST(ChangeRecorder, MovesAndTheEditBoxAreNoChangeAndTheCurrentCellComesBack) {
  SessionFixture f;
  ChangeRecorder recorder(f.ws);
  f.ws.SelectCell(4, 5);
  f.ws.panel.SetText(PanelField::Edit, "typed, not yet entered");
  EXPECT_FALSE(recorder.Take());

  f.ws.SetCellText(4, 5, "9");
  f.ws.SelectCell(6, 1);
  auto step = recorder.Take();
  ASSERT_TRUE(step);
  recorder.Restore(step->before);
  EXPECT_EQ(f.ws.Sheet.TextAt(4, 5), "");
  EXPECT_EQ(f.ws.Sheet.Row(), 4);
  EXPECT_EQ(f.ws.Sheet.Col(), 5);
  EXPECT_EQ(f.ws.panel.Text(PanelField::Edit), "");  // the edit box shows the cell
}

TEST(ChangeRecorder, AnUndoKeepsTheHeadingTheSettingsGive) {
  SessionFixture f;
  ChangeRecorder recorder(f.ws);
  f.ws.SetCellText(1, 1, "1");
  auto step = recorder.Take();
  ASSERT_TRUE(step);
  f.session.opnAssessment_Click(0);
  EXPECT_FALSE(recorder.Take());  // a setting is no step
  recorder.Restore(step->before);
  EXPECT_EQ(f.ws.ResultGrid.TextAt(0, 6), "R2");
}

}  // namespace
}  // namespace morlan
