#include "workflows/read_as.h"

#include <gtest/gtest.h>

namespace morlan {
namespace {

TEST(ReadAs, NamesEveryTextTheLeadingNumberRuleReadsAsSomethingElse) {
  struct Case {
    const char* text;
    bool integer;
    bool marked;
    double value;
    const char* message;  // when marked
  };
  const Case cases[] = {
      {"", false, false, 0, ""},
      {"  ", false, false, 0, ""},
      {"0.02", false, false, 0, ""},
      {" 1.5e-3 ", false, false, 0, ""},
      {"-.5", false, false, 0, ""},
      {"0,02", false, true, 0, "Use a decimal point: 0,02 is read as 0."},
      {"1,5e3", false, true, 1, "Use a decimal point: 1,5e3 is read as 1."},
      {"1,000,000", false, true, 1, "\"1,000,000\" is read as 1."},
      {"abc", false, true, 0, "\"abc\" is read as 0."},
      {"12abc", false, true, 12, "\"12abc\" is read as 12."},
      {"1 2", false, true, 12, "\"1 2\" is read as 12."},
      {"&H10", false, true, 16, "\"&H10\" is read as 16."},
      {"1.5e", false, true, 1.5, "\"1.5e\" is read as 1.5."},
      // A whole number's place rounds what stands there.
      {"100", true, false, 0, ""},
      {"100.0", true, false, 0, ""},
      {"2.5", true, true, 2, "\"2.5\" is read as 2."},
      {"abc", true, true, 0, "\"abc\" is read as 0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = NotReadAsTyped(c.text, c.integer);
    ASSERT_EQ(read.has_value(), c.marked);
    if (!read) continue;
    EXPECT_EQ(read->value, c.value);
    EXPECT_EQ(ReadAsMessage(c.text, *read), c.message);
  }
  EXPECT_EQ(ReadAsToolTip(*NotReadAsTyped("0,02", false)), "read as 0");
  EXPECT_EQ(ReadAsToolTip(*NotReadAsTyped("3.25x", false)), "read as 3.25");
}

TEST(ReadAs, TheStatusLineNamesTheFirstCellOrFieldAndCountsTheOthers) {
  Worksheet ws;
  EXPECT_EQ(ReadAsStatusLine(ws), "") << "the start-up texts read as typed";
  ws.SetCellText(10, 2, "memo");  // below Φ: not a number of the sheet
  ws.SetCellText(0, 3, "label");
  EXPECT_EQ(ReadAsStatusLine(ws), "");
  ws.SetCellText(3, 2, "0,02");
  EXPECT_EQ(ReadAsStatusLine(ws), "Column 2, A1: Use a decimal point: 0,02 is read as 0.");
  ws.SetCellText(2, 4, "1.5");
  ws.panel.SetText(PanelField::Iteration, "abc");
  EXPECT_EQ(ReadAsStatusLine(ws),
            "Column 2, A1: Use a decimal point: 0,02 is read as 0. 2 more numbers are not read as typed.");
  ws.SetCellText(3, 2, "0.02");
  ws.SetCellText(2, 4, "");
  EXPECT_EQ(ReadAsStatusLine(ws), "Iteration: \"abc\" is read as 0.");
}

}  // namespace
}  // namespace morlan
