#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/document.h"

namespace morlan {
namespace {

using Lines = std::vector<std::string>;

std::string Join(const Lines& lines, const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

// A document with the given key lines, the ten table lines of the usual
// sheet (the first given, the others empty) and the given result lines.
std::string Doc(const Lines& keys, const Lines& results = {}, const std::string& sheetLine = "1\t2") {
  Lines lines = {"Morlan File"};
  lines.insert(lines.end(), keys.begin(), keys.end());
  lines.push_back("Table");
  lines.push_back(sheetLine);
  lines.insert(lines.end(), kSheetRows - 2, "");
  lines.insert(lines.end(), results.begin(), results.end());
  return Join(lines);
}

Document Read(const std::string& bytes) {
  const ReadResult r = ReadDocument(bytes, kSheetRows, kSheetCols);
  EXPECT_TRUE(r.document.has_value()) << r.error.what;
  return r.document.value_or(Document{});
}

// What is wrong, or "" when the document was read.
std::string Refusal(const std::string& bytes) {
  const ReadResult r = ReadDocument(bytes, kSheetRows, kSheetCols);
  return r.document ? "" : r.error.what;
}

const std::optional<std::string>& TextOf(const Document& d, PanelField f) {
  return d.Texts[static_cast<std::size_t>(f)];
}

TEST(DocumentReader, SplitsKeyLinesAtTheFirstEqualsAndComparesKeysExactly) {
  const Document d = Read(Doc(
      {"kq1=2=3", "KQ2=9", " K=9", "=F", "no equals sign", "unknown=1", "s= 0.8 2 ", "Cp=", "Model= 3 "}));
  EXPECT_EQ(TextOf(d, PanelField::kq1), "2=3");
  EXPECT_FALSE(TextOf(d, PanelField::kq2)) << "key in capitals";
  EXPECT_FALSE(TextOf(d, PanelField::K)) << "key after a blank";
  EXPECT_FALSE(TextOf(d, PanelField::F));
  EXPECT_EQ(TextOf(d, PanelField::S), " 0.8 2 ") << "texts are kept with their blanks";
  EXPECT_EQ(TextOf(d, PanelField::ConcProbe), "");
  EXPECT_EQ(d.Model, 3);
}

TEST(DocumentReader, RoundsNumericKeysAndKeepsTheLastOfARepeatedKey) {
  const Document d = Read(
      Doc({"Model=2.5", "logmode= 0 ", "Assessmentmode=-1", "Rows=11.5", "Cols= 22 ", "kq1=a", "kq1=b"}));
  EXPECT_EQ(d.Model, 2) << "halves go to the even neighbour";
  EXPECT_EQ(d.LogMode, 0);
  EXPECT_EQ(d.AssessmentMode, -1);
  EXPECT_EQ(d.Rows, 12);
  EXPECT_EQ(d.Cols, 22);
  EXPECT_EQ(TextOf(d, PanelField::kq1), "b");
}

TEST(DocumentReader, AcceptsCrLfBareCrAndMixedLineEndsButKeepsABareLfAsText) {
  Lines lines = {"Morlan File", "kq1=5", "Table", "1\t2"};
  lines.insert(lines.end(), kSheetRows - 2, "");
  lines.push_back("SV\t1\t\t\t\t\t1.5\tOK\t0\t0.5");
  for (const std::string end : {"\r\n", "\r"}) {
    const Document d = Read(Join(lines, end));
    EXPECT_EQ(TextOf(d, PanelField::kq1), "5");
    ASSERT_EQ(d.Results.size(), 1u);
    EXPECT_EQ(d.Results[0].Se, 1.5);
  }
  const Document mixed = Read("Morlan File\rkq1=1\n2\r\nTable\r1\t2\r\n");
  EXPECT_EQ(TextOf(mixed, PanelField::kq1), "1\n2");
  EXPECT_TRUE(Read("Morlan File\r\nTable\r\nTable\r\nx").Sheet.size() == 1)
      << "a last line without a line end is read";
}

TEST(DocumentReader, TreatsTheLineAfterTheSignatureAsAKeyLineEvenWhenItIsTable) {
  const Document d = Read(Join({"Morlan File", "Table", "kq1=7", "Table", "a\tb"}));
  EXPECT_EQ(TextOf(d, PanelField::kq1), "7");
  ASSERT_EQ(d.Sheet.size(), 1u);
  EXPECT_EQ(d.Sheet[0], (std::vector<std::string>{"a", "b"}));
}

TEST(DocumentReader, RefusesDocumentsThatEndTooEarly) {
  struct Case {
    std::string bytes;
    const char* what;
  };
  const Case cases[] = {
      {"", "the file is empty"},
      {Join({"Morlan File"}), "the file ends inside the key section"},
      {Join({"Morlan File", "kq1=1"}), "the file ends inside the key section"},
      {Join({"Morlan File", "kq1=1", "kq2=2", "K=3"}), "the file ends inside the key section"},
      {Join({"Morlan File", "kq1=1", "Table"}), "the file ends before the sheet table"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.bytes), c.what) << c.bytes;
}

TEST(DocumentReader, TellsAForeignSignatureApart) {
  for (const std::string first : {"morlan file", "Morlan File ", "Morlan", "\xEF\xBB\xBFMorlan File"}) {
    const ReadResult r = ReadDocument(first + "\r\nkq1=1\r\nTable\r\n\r\n", kSheetRows, kSheetCols);
    EXPECT_FALSE(r.document);
    EXPECT_TRUE(r.error.foreignSignature) << first;
    EXPECT_EQ(r.error.what, "This file type is not recognized.");
  }
  EXPECT_FALSE(ReadDocument("", kSheetRows, kSheetCols).error.foreignSignature);
}

TEST(DocumentReader, RefusesValuesOutsideTheirRangeNamingTheLine) {
  struct Case {
    const char* key;
    const char* what;
  };
  const Case cases[] = {
      {"Model=", "line 3: the model number 0 is outside 1..13"},
      {"Model=14", "line 3: the model number 14 is outside 1..13"},
      {"Rows= 1 ", "line 3: the data sheet cannot have 1 rows (2 to 1000)"},
      {"Rows= 1001 ", "line 3: the data sheet cannot have 1001 rows (2 to 1000)"},
      {"Cols= 1 ", "line 3: the data sheet cannot have 1 columns (2 to 1000)"},
      {"Cols=-3", "line 3: the data sheet cannot have -3 columns (2 to 1000)"},
      {"Cols=1e9", "line 3: the data sheet cannot have 1000000000 columns (2 to 1000)"},
      {"logmode= 40000 ", "line 3: the value 40000 of logmode is too large"},
      {"Assessmentmode=-32769", "line 3: the value -32769 of Assessmentmode is too large"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(Doc({"kq1=1", c.key})), c.what) << c.key;
  EXPECT_EQ(Refusal(Doc({"Rows=1000", "Cols=1000"})), "");
  const Document smallest = Read(Join({"Morlan File", "Rows=2", "Cols=2", "Table", "0\t9"}));
  EXPECT_EQ(smallest.Rows, 2);
  EXPECT_EQ(smallest.Cols, 2);
  EXPECT_EQ(smallest.Sheet, (std::vector<std::vector<std::string>>{{"0"}}));
}

TEST(DocumentReader, ReadsOneTableLinePerSheetRowAtMostColsMinusOneFields) {
  std::string sheet;
  for (int r = 1; r <= 12; ++r) sheet += "r" + std::to_string(r) + "\r\n";
  const std::string wide = std::string(25, '\t') + "x";
  const Document d = Read("Morlan File\r\nRows= 13 \r\nTable\r\n" + wide + "\r\n" + sheet + "SV\t1\r\n");
  ASSERT_EQ(d.Sheet.size(), 12u) << "rows 1..12 of a 13-row sheet";
  EXPECT_EQ(d.Sheet[0].size(), 20u) << "fields beyond column 20 are ignored";
  EXPECT_EQ(d.Sheet[11], (std::vector<std::string>{"r11"}));
  ASSERT_EQ(d.Results.size(), 2u) << "the lines after the sheet are results";
  EXPECT_EQ(d.Results[0].Method, "r12");
  EXPECT_EQ(d.Results[1].Method, "SV");

  const Document shortFile = Read(Join({"Morlan File", "x=1", "Table", "a", "", "\t"}));
  ASSERT_EQ(shortFile.Sheet.size(), 3u) << "the file may end inside the sheet table";
  EXPECT_TRUE(shortFile.Sheet[1].empty()) << "an empty line has no fields";
  EXPECT_EQ(shortFile.Sheet[2], (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(shortFile.Results.empty());
}

std::string DocWithResults(int count) {
  Lines results;
  for (int i = 1; i <= count; ++i)
    results.push_back("SV\t" + std::to_string(i % 13) + "\t1.000e+00\t0\t0\t0\t" + std::to_string(i) +
                      "\tOK\t0.0\t0.5");
  return Doc({"kq1=1"}, results);
}

TEST(DocumentReader, ReadsAtMostTwentyResultLines) {
  EXPECT_TRUE(Read(DocWithResults(0)).Results.empty());
  const Document d = Read(DocWithResults(21));
  ASSERT_EQ(d.Results.size(), 20u);
  EXPECT_EQ(d.Results[19].Se, 20);
  EXPECT_EQ(Refusal(DocWithResults(20) + "\r\n"), "") << "lines after the twentieth are ignored";
}

TEST(DocumentReader, FillsOnlyTheFieldsAShortResultLineHas) {
  const Document d = Read(Doc({"kq1=1"}, {"SV\t5\t2.5e1xyz", "Decay"}));
  ASSERT_EQ(d.Results.size(), 2u);
  ResultRecord expected;
  expected.Method = "SV";
  expected.Model = 5;
  expected.KorF = 25;
  EXPECT_EQ(d.Results[0], expected);
  EXPECT_EQ(d.Results[1].Method, "Decay");
}

TEST(DocumentReader, RefusesResultLinesThatCannotBeResults) {
  struct Case {
    const char* line;
    const char* what;
  };
  const Case cases[] = {
      {"SV\t14", "line 15: result 2: the model number 14 is outside 0..13"},
      {"SV\t-1", "line 15: result 2: the model number -1 is outside 0..13"},
      {"SV\t1\t0\t0\t0\t0\t", "line 15: result 2: field 7 (Se) is not a number"},
      {"SV\t1\t0\t0\t0\t0\t1.5x", "line 15: result 2: field 7 (Se) is not a number"},
      {"SV\t1\t0\t0\t0\t0\t1\tOK\tabc", "line 15: result 2: field 9 (r) is not a number"},
      {"SV\t1\t0\t0\t0\t0\t1\tOK\t1\t1,5", "line 15: result 2: field 10 (R2) is not a number"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(Doc({"kq1=1"}, {"SV\t1", c.line})), c.what) << c.line;
}

// An editor easily adds a blank line at the end; blank lines inside the
// results are still refused.
TEST(DocumentReader, AcceptsBlankLinesAtTheEndOnly) {
  for (const Lines& tail : {Lines{""}, Lines{"", "", "\n"}}) {
    Lines results = {"SV\t1"};
    results.insert(results.end(), tail.begin(), tail.end());
    EXPECT_EQ(Read(Doc({"kq1=1"}, results)).Results.size(), 1u) << tail.size();
    EXPECT_EQ(Read(Doc({"kq1=1"}, tail)).Results.size(), 0u) << "no results, then " << tail.size();
  }
  EXPECT_EQ(Refusal(Doc({"kq1=1"}, {"SV\t1", "", "", "SV\t2"})),
            "line 15: result 2: the result line is empty");
  EXPECT_EQ(Refusal(Doc({"kq1=1"}, {"", "SV\t2"})), "line 14: result 1: the result line is empty");
}

TEST(DocumentReader, ReadsCompleteNumbersWithBlanksAndTheWritersNonFiniteSpellings) {
  const Document d = Read(Doc({"kq1=1"}, {"Decay\t0\tNaN\t1e3\t-Inf\t0\t 1.5 \tOK\t0.0\t Inf "}));
  ASSERT_EQ(d.Results.size(), 1u);
  const ResultRecord& r = d.Results[0];
  EXPECT_EQ(r.Model, 0) << "model 0 comes from an empty row";
  EXPECT_TRUE(std::isnan(r.KorF));
  EXPECT_EQ(r.Kq1, 1000);
  EXPECT_EQ(r.Kq2, -INFINITY);
  EXPECT_EQ(r.Se, 1.5);
  EXPECT_EQ(r.R, 0) << "r below five thousandths is written 0.0";
  EXPECT_EQ(r.R2, INFINITY);
}

TEST(DocumentReader, RefusesALineLongerThanOneMebibyteWithoutFailingOnOneThatFits) {
  const std::string fits(kMaxLineBytes, 'x');
  EXPECT_EQ(Refusal(Doc({"kq1=1"}, {}, fits)), "");
  EXPECT_EQ(Refusal(Doc({"kq1=1"}, {}, fits + "x")), "line 4: the line is longer than 1 MiB");
  EXPECT_EQ(Refusal(Doc({"kq1=" + fits})), "line 2: the line is longer than 1 MiB");
  const ReadResult first = ReadDocument(fits + "x\r\n", kSheetRows, kSheetCols);
  EXPECT_TRUE(first.error.foreignSignature);
}

TEST(DocumentReader, DecodesLegacyTextInValuesCellsAndResults) {
  const Document d =
      Read(Doc({"kq1=\x83\x65\x83\x58\x83\x67"}, {"SV\t1\t0\t0\t0\t0\t1\t\xBC\xBD"}, "\xFF\tok"));
  EXPECT_EQ(TextOf(d, PanelField::kq1), "テスト");
  EXPECT_EQ(d.Sheet[0], (std::vector<std::string>{"ÿ", "ok"}));
  EXPECT_EQ(d.Results[0].Error, "ｼｽ");
}

TEST(DocumentReader, ReadsTheFileItIsGiven) {
  const ReadResult missing = ReadDocumentFile("/nonexistent/folder/x.mrl", kSheetRows, kSheetCols);
  EXPECT_FALSE(missing.document);
  EXPECT_EQ(missing.error.what, "the file cannot be opened (No such file or directory)");
  const ReadResult folder = ReadDocumentFile("/", kSheetRows, kSheetCols);
  EXPECT_FALSE(folder.document);
  EXPECT_FALSE(folder.error.foreignSignature);
  EXPECT_EQ(folder.error.what, "it is a folder");
}

TEST(DocumentReader, ReadsAFileAsItReadsTheSameBytes) {
  const std::string path = ::testing::TempDir() + "reader-" + std::to_string(::getpid()) + ".mrl";
  const std::string results = "SV\t1\t0\t0\t0\t0\t1.5\tOK\t0\t0.5";
  const std::string cases[] = {
      Doc({"kq1=1\n2"}, {results}),
      Join({"Morlan File", "kq1=5", "Table", "a\tb", "", "", "", "", "", "", "", "", "", results}, "\r"),
      Doc({"kq1=1"}, {results}) + "\r\r\n",
      Doc({"kq1=1"}, {}, std::string(kMaxLineBytes + 1, 'x')),
      Join({"Morlan File", "kq1=1"}),
      "Other\r",
  };
  for (const std::string& bytes : cases) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const ReadResult fromFile = ReadDocumentFile(path, kSheetRows, kSheetCols);
    const ReadResult fromBytes = ReadDocument(bytes, kSheetRows, kSheetCols);
    EXPECT_EQ(fromFile.error.what, fromBytes.error.what);
    ASSERT_EQ(fromFile.document.has_value(), fromBytes.document.has_value());
    if (!fromBytes.document) continue;
    EXPECT_EQ(fromFile.document->Texts, fromBytes.document->Texts);
    EXPECT_EQ(fromFile.document->Sheet, fromBytes.document->Sheet);
    EXPECT_EQ(fromFile.document->Results, fromBytes.document->Results);
  }
  std::remove(path.c_str());
}

// The worksheet a document was written from and the one it is read into.
class DocumentRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    source.LoadMainWindow();
    target.LoadMainWindow();
  }
  void WriteAndRead() {
    const ReadResult r = ReadDocument(WriteDocument(source), target.Sheet.Rows(), target.Sheet.Cols());
    ASSERT_TRUE(r.document) << r.error.what;
    ApplyDocument(target, *r.document);
  }
  Worksheet source;
  Worksheet target;
};

TEST_F(DocumentRoundTrip, KeepsEveryCellIncludingRowTenAndEmptyOnes) {
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 20; ++c)
      if ((r + c) % 3 != 0) source.SetCellText(r, c, std::to_string(r) + "." + std::to_string(c));
  for (int r = 1; r <= 10; ++r)
    for (int c = 1; c <= 20; ++c) target.SetCellText(r, c, "stale");
  WriteAndRead();
  for (int r = 0; r <= 10; ++r)
    for (int c = 0; c <= 20; ++c)
      EXPECT_EQ(target.Sheet.TextAt(r, c), source.Sheet.TextAt(r, c)) << r << "," << c;
}

TEST_F(DocumentRoundTrip, KeepsParameterTextsSettingsAndSheetSize) {
  source.panel.SetText(PanelField::kq1, " 1e+7 ");
  source.panel.SetText(PanelField::Tolerance, "1 e-4");
  source.panel.SetText(PanelField::FitRegion, "");
  source.panel.SetText(PanelField::Iteration, "テスト");
  source.settings.LogMode = 0;
  source.settings.AssessmentMode = 0;
  source.Sheet.SetRows(14);
  source.Sheet.SetCols(30);
  source.SetCellText(13, 29, "corner");
  WriteAndRead();
  for (const TextKey& k : kTextKeys)
    EXPECT_EQ(target.panel.Text(k.field), source.panel.Text(k.field)) << k.key;
  EXPECT_EQ(target.settings.LogMode, 0);
  EXPECT_EQ(target.settings.AssessmentMode, 0);
  EXPECT_EQ(target.Sheet.Rows(), 14);
  EXPECT_EQ(target.Sheet.Cols(), 30);
  EXPECT_EQ(target.Sheet.TextAt(13, 29), "corner");
}

TEST_F(DocumentRoundTrip, KeepsTwentyResultsAsTheirPatternsRoundThem) {
  for (int i = 1; i <= kMaxResults; ++i) {
    ResultRecord& r = source.Results[static_cast<std::size_t>(i)];
    r.Method = i % 2 ? "SV" : "Decay";
    r.Model = i % 13 + 1;
    r.KorF = 42.5 * i;
    r.Kq1 = 1.23456e9;
    r.Kq2 = -3e-5;
    r.Kq22 = 0;
    r.Se = 0.0004;
    r.Error = i % 3 ? "OK" : "not satisfied";
    r.R = 2.555;
    r.R2 = 0.99999951;
  }
  source.ResultRowEnd = 21;
  source.ResultCursor = 4;
  WriteAndRead();
  EXPECT_EQ(target.ResultRowEnd, 21);
  EXPECT_EQ(target.ResultCursor, 1) << "after twenty results the next one goes to row 1";
  for (int i = 1; i <= kMaxResults; ++i) {
    const ResultRecord& s = source.Results[static_cast<std::size_t>(i)];
    const ResultRecord& t = target.Results[static_cast<std::size_t>(i)];
    EXPECT_EQ(t.Method, s.Method);
    EXPECT_EQ(t.Model, s.Model);
    EXPECT_EQ(t.KorF, 42.5 * i);
    EXPECT_EQ(t.Kq1, 1.235e9);
    EXPECT_EQ(t.Kq2, -3e-5);
    EXPECT_EQ(t.Se, 0) << "pattern ####0.0## keeps three decimals";
    EXPECT_EQ(t.Error, s.Error);
    EXPECT_EQ(t.R, 2.56);
    EXPECT_EQ(t.R2, 1.0) << "pattern 0.00000# keeps six decimals";
  }
}

TEST_F(DocumentRoundTrip, WithoutResultsLeavesTheStoreEmptyAndTheCursorAtOne) {
  target.Results[3].Method = "SV";
  target.ResultRowEnd = 5;
  target.ResultCursor = 5;
  WriteAndRead();
  EXPECT_EQ(target.Results[3], ResultRecord{});
  EXPECT_EQ(target.ResultRowEnd, 1);
  EXPECT_EQ(target.ResultCursor, 1);
}

TEST_F(DocumentRoundTrip, KeepsTheSelectionUnlessTheSheetNoLongerHoldsIt) {
  target.SelectCell(4, 5);
  target.Sheet.SetSelectionEnd(6, 7);
  WriteAndRead();
  EXPECT_EQ(target.Sheet.Row(), 4);
  EXPECT_EQ(target.Sheet.ColSel(), 7);

  target.Sheet.SetRows(30);
  target.SelectCell(25, 2);
  WriteAndRead();
  EXPECT_EQ(target.Sheet.Rows(), 11);
  EXPECT_EQ(target.Sheet.Row(), 1);
  EXPECT_EQ(target.Sheet.Col(), 1);
}

// A save of a hard-linked document rewrites it in place under an
// exclusive lock (core/replace_file.h): a reader waits for the lock, so it
// never reads the document half rewritten.
TEST(DocumentFileReader, WaitsForASaveThatRewritesTheFileInPlace) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("reader_waits_" + std::to_string(::getpid()) + ".mrl"))
          .string();
  const std::string whole = DocWithResults(3);
  { std::ofstream(path, std::ios::binary) << whole; }
  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  const pid_t saver = ::fork();
  if (saver == 0) {
    // The save: locked, cut short, a pause, then whole again.
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::ftruncate(fd, 20) != 0) ::_exit(1);
    if (::write(started[1], "x", 1) != 1) ::_exit(1);
    ::usleep(300000);
    if (::pwrite(fd, whole.data(), whole.size(), 0) != static_cast<ssize_t>(whole.size())) ::_exit(1);
    ::_exit(0);
  }
  char go = 0;
  ASSERT_EQ(::read(started[0], &go, 1), 1);
  const ReadResult read = ReadDocumentFile(path, kSheetRows, kSheetCols);
  int status = 0;
  ::waitpid(saver, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(read.document.has_value()) << read.error.what;
  EXPECT_EQ(read.document->Results.size(), 3u);
  ::close(started[0]);
  ::close(started[1]);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace morlan
