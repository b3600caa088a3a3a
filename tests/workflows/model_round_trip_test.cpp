// Every model's constants travel the whole way: from their panel fields
// into the fit, out as the analyzer's report lines, into the result row
// and by Restore back into the fields they came from.
#include <gtest/gtest.h>

#include <string>

#include "core/model_catalogue.h"
#include "session_fixture.h"

namespace morlan::test {
namespace {

constexpr PanelField kConstantFields[] = {PanelField::K, PanelField::F, PanelField::kq1, PanelField::kq2};

// A two-component sheet with intensities, quenched enough for every model
// to move its constants in a short fit.
void TypeSheet(SessionFixture& f) {
  f.TypeColumn(1, 0, {{0.7, 5}, {0.3, 12}}, 1.0);
  f.TypeColumn(2, 0.01, {{0.6, 4}, {0.4, 10}}, 0.7);
  f.TypeColumn(3, 0.02, {{0.5, 3}, {0.5, 9}}, 0.5);
  f.TypeField(PanelField::kq1, "1e8");
  f.TypeField(PanelField::kq2, "2e9");
  f.TypeField(PanelField::K, "3");
  f.TypeField(PanelField::F, "0.5");
  f.TypeField(PanelField::Iteration, "2");
}

TEST(ModelRoundTrip, ReportLinesResultColumnsAndRestoreAgreeForEveryModel) {
  for (const AnalysisMethod method : {AnalysisMethod::Decay, AnalysisMethod::SternVolmer}) {
    const bool decay = method == AnalysisMethod::Decay;
    for (int m = 1; m <= kModelCount; ++m) {
      if (ConstantCount(m, method) == 0) continue;
      SCOPED_TRACE(std::string(decay ? "decay" : "SV") + " model " + std::to_string(m));
      SessionFixture f;
      TypeSheet(f);
      f.session.opnModel_Click(m);
      if (decay) {
        ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
      }
      const CommandStatus status =
          decay ? f.session.mnuDecayCurveAnalysis_Click() : f.session.mnuSternVolmerAnalysis_Click();
      ASSERT_EQ(status, CommandStatus::Done);
      const std::vector<std::string> lines = ReportLines(decay ? f.session.DecayAnalyzer.ReportText()
                                                               : f.session.SternVolmerAnalyzer.ReportText());

      // Fields the model does not use keep what was typed.
      f.TypeField(PanelField::K, "untouched");
      f.TypeField(PanelField::F, "untouched");
      f.TypeField(PanelField::kq1, "untouched");
      f.TypeField(PanelField::kq2, "untouched");
      f.ws.ResultGrid.SetRow(1);
      f.session.cmdRestore_Click();

      const int count = ConstantCount(m, method);
      ASSERT_GE(lines.size(), static_cast<std::size_t>(count + 2));
      EXPECT_EQ(lines[0],
                std::string("Model  ") + std::to_string(m));  // not "..." + string&&: GCC 12 -Wrestrict
      EXPECT_EQ(lines[static_cast<std::size_t>(count + 1)].rfind("Exe num. :", 0), 0u);
      for (int k = 1; k <= count; ++k) {
        const ModelSlot& slot = SlotOf(m, method, k);
        const std::string& line = lines[static_cast<std::size_t>(k)];
        const std::string label = SlotLabel(slot, method);
        ASSERT_EQ(line.substr(0, label.size() + 1), label + "\t") << line;
        const std::string value = line.substr(label.size() + 1);
        EXPECT_EQ(f.Result(1, ResultColumn(slot.result)), value) << "slot " << k;
        EXPECT_EQ(f.ws.panel.Text(slot.field), value) << "slot " << k;
      }
      for (const PanelField field : kConstantFields) {
        if (!UsesField(m, field)) {
          EXPECT_EQ(f.ws.panel.Text(field), "untouched");
        }
      }
    }
  }
}

}  // namespace
}  // namespace morlan::test
