#include "core/csv_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "support/csv_reader.h"

namespace morlan {
namespace {

TEST(CsvText, QuotesOnlyTheFieldsThatNeedIt) {
  const std::pair<const char*, const char*> rows[] = {{"plain", "plain"},
                                                      {"a,b", "\"a,b\""},
                                                      {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                                      {"two\nlines", "\"two\nlines\""},
                                                      {"cr\r", "\"cr\r\""},
                                                      {" lead", "\" lead\""},
                                                      {"Φ₀/Φ", "Φ₀/Φ"},
                                                      {"", ""}};
  for (const auto& [text, field] : rows) EXPECT_EQ(CsvField(text), field) << text;
  EXPECT_EQ(CsvRecord({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

TEST(CsvText, WritesNumbersThatReadBackExactly) {
  for (const double v : {0.0, 0.1, 1.0 / 3, -2.5, 1e-9, 6.02214076e23, 7999624720.599647,
                         std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()})
    EXPECT_EQ(std::strtod(ExactNumberText(v).c_str(), nullptr), v) << ExactNumberText(v);
  EXPECT_EQ(ExactNumberText(0.1), "0.1");
  // No number to show: the empty cell the result table has there too.
  EXPECT_EQ(ExactNumberText(std::nan("")), "");
  EXPECT_EQ(ExactNumberText(-HUGE_VAL), "");
}

TEST(CsvText, ReadsBackThroughAnIndependentReader) {
  const std::vector<std::string> fields = {"a,b", "say \"hi\"", "two\r\nlines",
                                           "",    "Φ",          ExactNumberText(1.0 / 3)};
  const auto records = test::ReadCsv(CsvRecord(fields) + CsvRecord({"x"}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], fields);
  EXPECT_EQ(records[1], std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace morlan
