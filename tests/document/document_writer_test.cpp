#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "document/document.h"

namespace morlan {
namespace {

std::string EmptySheetLines(int rows, int cols) {
  std::string out;
  for (int r = 1; r < rows; ++r) out += std::string(static_cast<std::size_t>(cols - 2), '\t') + "\r\n";
  return out;
}

TEST(DocumentWriter, WritesSignatureKeysTableAndSheetEveryLineEndedByCrLf) {
  Worksheet ws;
  ws.LoadMainWindow();
  ws.Model = 3;
  ws.panel.SetText(PanelField::K, "4 2 ");
  const std::string expected =
      "Morlan File\r\n"
      "kq1=1e+7\r\n"
      "kq2=1e+6\r\n"
      "K=4 2 \r\n"
      "F=0.5\r\n"
      "Cp=50e-6\r\n"
      "s=0.82\r\n"
      "Iteration=100\r\n"
      "residual=0.0001\r\n"
      "Model= 3 \r\n"
      "FitRegion=1e-3\r\n"
      "Rows= 11 \r\n"
      "Cols= 21 \r\n"
      "logmode= 1 \r\n"
      "Assessmentmode= 1 \r\n"
      "Table\r\n" +
      EmptySheetLines(11, 21);
  EXPECT_EQ(WriteDocument(ws), expected) << "no results, no result lines; row labels not stored";
}

TEST(DocumentWriter, WritesNegativeNumbersWithTheirSignInPlaceOfTheBlank) {
  Worksheet ws;
  ws.settings.LogMode = -1;
  EXPECT_NE(WriteDocument(ws).find("\r\nlogmode=-1 \r\n"), std::string::npos);
}

TEST(DocumentWriter, WritesSheetCellsInColumnOrderWithOneTabBetween) {
  Worksheet ws;
  ws.LoadMainWindow();
  ws.SetCellText(1, 1, "0");
  ws.SetCellText(1, 3, "0.02");
  ws.SetCellText(10, 20, "last");
  const std::string out = WriteDocument(ws);
  EXPECT_NE(out.find("Table\r\n0\t\t0.02" + std::string(17, '\t') + "\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\n" + std::string(19, '\t') + "last\r\n"), std::string::npos);
  EXPECT_EQ(out.find("Qtotal"), std::string::npos);
}

ResultRecord Record(const char* method, int model, double korf, double kq1, double kq2, double kq22,
                    double se, const char* error, double r, double r2) {
  ResultRecord rec;
  rec.Method = method;
  rec.Model = model;
  rec.KorF = korf;
  rec.Kq1 = kq1;
  rec.Kq2 = kq2;
  rec.Kq22 = kq22;
  rec.Se = se;
  rec.Error = error;
  rec.R = r;
  rec.R2 = r2;
  return rec;
}

TEST(DocumentWriter, WritesEachResultFieldWithItsPattern) {
  struct Case {
    ResultRecord record;
    const char* line;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {Record("SV", 3, 42.5, 0, 3e9, 0, 7, "OK", 2.5, 0.75),
       "SV\t3\t4.250e+01\t0.000e+00\t3.000e+09\t0.000e+00\t7.0\tOK\t2.5\t0.75000"},
      {Record("Decay", 12, 0.5, 1.25e9, -2.5e-12, 7e8, 2.25, "not satisfied", 0.004, 0.9999994),
       "Decay\t12\t5.000e-01\t1.250e+09\t-2.500e-12\t7.000e+08\t2.25\tnot satisfied\t0.0\t0.999999"},
      {Record("SV", 1, 0, 0, 0, 0, 12345.6789, "*", 123.456, 0.1234567),
       "SV\t1\t0.000e+00\t0.000e+00\t0.000e+00\t0.000e+00\t12345.679\t*\t123.46\t0.123457"},
      {Record("", 0, 0, 0, 0, 0, 0, "", 0, 0),
       "\t0\t0.000e+00\t0.000e+00\t0.000e+00\t0.000e+00\t0.0\t\t0.0\t0.00000"},
      {Record("SV", 2, nan, 0, 0, 0, nan, "", -std::numeric_limits<double>::infinity(), nan),
       "SV\t2\tNaN\t0.000e+00\t0.000e+00\t0.000e+00\tNaN\t\t-Inf\tNaN"},
  };
  for (const Case& c : cases) {
    Worksheet ws;
    ws.Results[1] = c.record;
    ws.ResultRowEnd = 2;
    const std::string out = WriteDocument(ws);
    const std::string tail = std::string(c.line) + "\r\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  }
}

TEST(DocumentWriter, WritesOneLinePerResultRowInUse) {
  Worksheet ws;
  for (int i = 1; i <= kMaxResults; ++i) {
    ws.Results[static_cast<std::size_t>(i)].Method = "SV";
    ws.Results[static_cast<std::size_t>(i)].Model = i % 13 + 1;
  }
  ws.ResultRowEnd = 4;
  const auto countResultLines = [](const std::string& out) {
    std::size_t n = 0;
    for (std::size_t p = out.find("\r\nSV\t"); p != std::string::npos; p = out.find("\r\nSV\t", p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(countResultLines(WriteDocument(ws)), 3u);
  ws.ResultRowEnd = 21;
  EXPECT_EQ(countResultLines(WriteDocument(ws)), 20u);
}

}  // namespace
}  // namespace morlan
