// A refusal because of a cell keeps its message and makes that cell the
// current one, brought into sight.
#include "workflows/problem_cell.h"

#include <gtest/gtest.h>

#include <functional>

#include "session_fixture.h"
#include "workflows/workflow_messages.h"

namespace morlan {
namespace {

using test::SessionFixture;

TEST(ProblemCell, TheRefusedCommandPointsAtTheCellItIsAbout) {
  struct Case {
    const char* what;
    std::function<void(SessionFixture&)> sheet;
    bool sternVolmer;
    CellRef expected;
  };
  const auto good = [](SessionFixture& f, int col, double Q) { f.TypeColumn(col, Q, {{1, 5}}, 1); };
  const Case cases[] = {
      {"empty sheet", [](SessionFixture&) {}, false, {1, 1}},
      {"blank lifetime",
       [&](SessionFixture& f) {
         good(f, 1, 0);
         good(f, 2, 0.01);
         f.ws.SetCellText(4, 2, "");
       },
       false,
       {4, 2}},
      {"component 4",
       [&](SessionFixture& f) {
         good(f, 1, 0);
         good(f, 2, 0.01);
         good(f, 3, 0.02);
         f.ws.SetCellText(2, 3, "4");
       },
       false,
       {2, 3}},
      {"amplitudes summing to 0",
       [&](SessionFixture& f) {
         good(f, 1, 0);
         f.TypeColumn(2, 0.01, {{1, 5}, {-1, 2}});
       },
       false,
       {3, 2}},
      {"first concentration not 0", [&](SessionFixture& f) { good(f, 1, 0.1); }, true, {1, 1}},
      {"Phi missing",
       [&](SessionFixture& f) {
         good(f, 1, 0);
         good(f, 2, 0.01);
         good(f, 3, 0.02);
         f.ws.SetCellText(9, 3, "");
       },
       true,
       {9, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionFixture f;
    c.sheet(f);
    f.ws.SelectCell(7, 7);
    int shown = 0;
    const int id = f.ws.Sheet.AddListener([&shown](const GridChange& g) {
      if (g.kind == GridChange::Kind::Show) ++shown;
    });
    const CommandStatus status =
        c.sternVolmer ? f.session.mnuSternVolmerAnalysis_Click() : f.session.mnuNormalization_Click();
    f.ws.Sheet.RemoveListener(id);
    EXPECT_EQ(status, CommandStatus::Refused);
    ASSERT_FALSE(f.Messages().empty());
    if (c.sternVolmer) {
      EXPECT_EQ(f.Messages().back(), kIntensityDataMessage);
    } else if (std::string(c.what) != "amplitudes summing to 0") {
      EXPECT_EQ(f.Messages().back(), kBlankCellsMessage);
    }
    EXPECT_EQ((CellRef{f.ws.Sheet.Row(), f.ws.Sheet.Col()}), c.expected);
    EXPECT_EQ(shown, 1);
  }
}

}  // namespace
}  // namespace morlan
