#include "workflows/document_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/version.h"
#include "support/file_bytes.h"
#include "support/recording_platform.h"
#include "support/scratch_directory.h"

namespace morlan {
namespace {

namespace fs = std::filesystem;

// Everything a document command could change.
struct State {
  explicit State(const Worksheet& ws)
      : rows(ws.Sheet.Rows()),
        cols(ws.Sheet.Cols()),
        kq1Caption(ws.panel.Kq1Caption()),
        modelOption(ws.panel.ModelOption()),
        caption(ws.panel.WindowCaption()),
        results(ws.Results),
        cursor(ws.ResultCursor),
        rowEnd(ws.ResultRowEnd),
        model(ws.Model),
        logMode(ws.settings.LogMode),
        assessmentMode(ws.settings.AssessmentMode),
        normalized(ws.Normalized) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) sheet.push_back(ws.Sheet.TextAt(r, c));
    for (int r = 0; r < kResultRows; ++r)
      for (int c = 0; c < kResultCols; ++c) resultGrid.push_back(ws.ResultGrid.TextAt(r, c));
    for (int f = 0; f < kPanelFieldCount; ++f) {
      texts.push_back(ws.panel.Text(static_cast<PanelField>(f)));
      enabled.push_back(ws.panel.Enabled(static_cast<PanelField>(f)));
    }
  }
  bool operator==(const State&) const = default;

  int rows, cols;
  std::vector<std::string> sheet, resultGrid, texts;
  std::vector<bool> enabled;
  std::string kq1Caption;
  int modelOption;
  std::string caption;
  std::array<ResultRecord, kMaxResults + 1> results;
  int cursor, rowEnd, model;
  int logMode, assessmentMode;
  bool normalized;
};

std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// A document as the original program wrote it: numbers between blanks,
// CR LF, 8-bit text in the Japanese code page.
std::string OriginalDocument() {
  std::vector<std::string> lines = {
      "Morlan File", "kq1=2e+7",     "kq2=3e+9",           "K=42",       "F=0.25",         "Cp=1e-5",
      "s=0.9",       "Iteration=50", "residual=1e-5",      "Model= 12 ", "FitRegion=1e-2", "Rows= 11 ",
      "Cols= 21 ",   "logmode= 0 ",  "Assessmentmode= 0 ", "Table"};
  lines.push_back("0\t0.1\t0.2" + std::string(17, '\t'));
  for (int r = 2; r <= 9; ++r) lines.push_back(std::string(19, '\t'));
  lines.push_back("\x83\x81\x83\x82" + std::string(19, '\t'));  // "メモ" in row 10
  lines.push_back("SV\t12\t5.000e-01\t0.000e+00\t2.000e+09\t7.000e+08\t1.5\tOK\t0.0\t0.98765");
  lines.push_back("Decay\t3\t4.250e+01\t0.000e+00\t3.000e+09\t0.000e+00\t0.25\tnot satisfied\t2.5\t0.5");
  return Lines(lines);
}

class DocumentCommands : public ::testing::Test {
 protected:
  test::ScratchDirectory scratch{"morlan-doc-"};
  const fs::path dir = scratch.Dir();
  void SetUp() override { ws.LoadMainWindow(); }

  std::string File(const std::string& name, const std::string& bytes) const {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  static std::string Contents(const std::string& path) { return morlan::test::FileBytes(path); }
  // Work that a failed Open must not touch.
  void SomeWork() {
    ws.SetCellText(1, 1, "0");
    ws.SetCellText(10, 20, "kept");
    ws.panel.SetText(PanelField::K, "77");
    ws.Model = 3;
    ws.panel.SetModelOption(3);
    ws.Results[1].Method = "SV";
    ws.Results[1].Model = 3;
    ws.ResultRowEnd = 2;
    ws.ResultCursor = 2;
    ws.SetResultCellText(1, 0, "SV");
    ws.Normalized = true;
    ws.panel.SetWindowCaption("Morlan 2002.01.18---old.mrl");
  }

  Worksheet ws;
  RecordingMessageBox messages;
};

TEST_F(DocumentCommands, OpensADocumentOfTheOriginalProgramWithEverythingApplied) {
  const std::string path = File("a.mrl", OriginalDocument());
  ws.Normalized = true;
  ASSERT_TRUE(OpenDocument(ws, path, messages));
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(ws.panel.Text(PanelField::kq1), "2e+7");
  EXPECT_EQ(ws.panel.Text(PanelField::Tolerance), "1e-5");
  EXPECT_EQ(ws.Model, 12);
  EXPECT_EQ(ws.panel.ModelOption(), 12);
  EXPECT_EQ(ws.panel.Kq1Caption(), "kq2/M-1s-1");
  EXPECT_FALSE(ws.panel.Enabled(PanelField::K));
  EXPECT_EQ(ws.settings.LogMode, 0);
  EXPECT_EQ(ws.settings.AssessmentMode, 0);
  EXPECT_EQ(ws.Sheet.TextAt(1, 2), "0.1");
  EXPECT_EQ(ws.Sheet.TextAt(10, 1), "メモ");
  EXPECT_EQ(ws.Sheet.TextAt(4, 0), "τ1/ns") << "row labels stay";
  EXPECT_EQ(ws.ResultRowEnd, 3);
  EXPECT_EQ(ws.ResultCursor, 3);
  EXPECT_EQ(ws.Results[2].Error, "not satisfied");
  EXPECT_EQ(ws.ResultGrid.TextAt(0, 6), "R2") << "the result table is redrawn";
  EXPECT_EQ(ws.ResultGrid.TextAt(1, 5), "7.e+8");
  EXPECT_EQ(ws.ResultGrid.TextAt(2, 6), ".5");
  EXPECT_EQ(ws.ResultGrid.TextAt(3, 0), "") << "no cursor mark is drawn";
  EXPECT_FALSE(ws.Normalized);
}

TEST_F(DocumentCommands, SavedWorkOpensToTheSameState) {
  SomeWork();
  ws.panel.SetText(PanelField::Iteration, " 1 0 0 ");
  ws.Sheet.SetRows(12);
  ws.SetCellText(11, 3, "row 11");
  ws.settings.AssessmentMode = 0;
  const std::string path = (dir / "work.mrl").string();
  ASSERT_TRUE(SaveDocument(ws, path, messages));

  Worksheet fresh;
  fresh.LoadMainWindow();
  ASSERT_TRUE(OpenDocument(fresh, path, messages));
  EXPECT_TRUE(messages.messages.empty());
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < kSheetCols; ++c) EXPECT_EQ(fresh.Sheet.TextAt(r, c), ws.Sheet.TextAt(r, c));
  EXPECT_EQ(fresh.panel.Text(PanelField::Iteration), " 1 0 0 ");
  EXPECT_EQ(fresh.panel.Text(PanelField::K), "77");
  EXPECT_EQ(fresh.Model, 3);
  EXPECT_EQ(fresh.Results[1], ws.Results[1]);
  EXPECT_EQ(fresh.settings.AssessmentMode, 0);
  const std::string again = (dir / "again.mrl").string();
  ASSERT_TRUE(SaveDocument(fresh, again, messages));
  EXPECT_EQ(Contents(again), Contents(path)) << "saving the opened work gives the same bytes";
}

TEST_F(DocumentCommands, TheCaptionNamesTheOpenDocumentOnlyShortenedFrom33Characters) {
  EXPECT_EQ(CaptionWithPath("Morlan", "/a/b.mrl"), "Morlan---/a/b.mrl");
  const std::string p32 = "/" + std::string(27, 'x') + ".mrl";
  const std::string p33 = "/" + std::string(28, 'x') + ".mrl";
  ASSERT_EQ(p32.size(), 32u);
  EXPECT_EQ(CaptionWithPath("M", p32), "M---" + p32);
  EXPECT_EQ(CaptionWithPath("M", p33), "M---..." + p33.substr(2));
  const std::string japanese = "/home/ユーザー/" + std::string(20, 'd') + "/実験.mrl";  // 38 characters
  EXPECT_EQ(CaptionWithPath("M", japanese), "M---...ーザー/" + std::string(20, 'd') + "/実験.mrl");

  // Each Open, Save and New names the document now open, never the ones
  // before it.
  const std::string c = File("c.mrl", OriginalDocument());
  const std::string d = File("d.mrl", OriginalDocument());
  ASSERT_TRUE(OpenDocument(ws, c, messages));
  ASSERT_TRUE(OpenDocument(ws, d, messages));
  EXPECT_EQ(ws.panel.WindowCaption(), CaptionWithPath(kCaption, d));
  const std::string saved = (dir / "saved.mrl").string();
  ASSERT_TRUE(SaveDocument(ws, saved, messages));
  EXPECT_EQ(ws.panel.WindowCaption(), CaptionWithPath(kCaption, saved));
  ASSERT_FALSE(SaveDocument(ws, dir.string(), messages)) << "a folder is not saved over";
  EXPECT_EQ(ws.panel.WindowCaption(), CaptionWithPath(kCaption, saved));
  mnuNew_Click(ws);
  EXPECT_EQ(ws.panel.WindowCaption(), kCaption);
}

TEST_F(DocumentCommands, AFailedOpenChangesNothingAndSaysWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // after the path
  };
  const std::string good = OriginalDocument();
  const std::string keysOnly = good.substr(0, good.find("Table\r\n"));
  const Case cases[] = {
      {"foreign", "Excel File\r\n" + good.substr(good.find("\r\n") + 2), ""},
      {"truncated in the keys", keysOnly, "the file ends inside the key section"},
      {"truncated after Table", keysOnly + "Table\r\n", "the file ends before the sheet table"},
      {"model 14", "Morlan File\r\nModel= 14 \r\n" + good.substr(good.find("FitRegion")),
       "line 2: the model number 14 is outside 1..13"},
      {"empty result line", good + "\r\nSV\t1\r\n", "line 29: result 3: the result line is empty"},
      {"field 7 not a number", good + "SV\t1\t0\t0\t0\t0\tx\r\n",
       "line 29: result 3: field 7 (Se) is not a number"},
      {"a sheet without data rows", "Morlan File\r\nRows= 1 \r\nTable\r\n\r\n",
       "line 2: the data sheet cannot have 1 rows (2 to 1000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SomeWork();
    const State before(ws);
    messages.messages.clear();
    const std::string path = File("bad.mrl", c.bytes);
    EXPECT_FALSE(OpenDocument(ws, path, messages));
    EXPECT_TRUE(State(ws) == before);
    ASSERT_EQ(messages.messages.size(), 1u);
    if (c.message.empty())
      EXPECT_EQ(messages.messages[0], "This file type is not recognized.");
    else
      EXPECT_EQ(messages.messages[0], "The document \"" + path + "\" was not opened: " + c.message + ".");
  }
}

// A FIFO without a writer would block a reader forever; it is refused at
// once, like everything else that is not a regular file.
TEST_F(DocumentCommands, AFileThatCannotBeOpenedChangesNothing) {
  SomeWork();
  const State before(ws);
  ASSERT_EQ(::mkfifo((dir / "fifo.mrl").c_str(), 0644), 0);
  fs::create_directories(dir / "folder.mrl");
  const std::pair<fs::path, std::string> cases[] = {
      {dir / "missing.mrl", "the file cannot be opened (No such file or directory)"},
      {dir / "fifo.mrl", "it is not a regular file"},
      {dir / "folder.mrl", "it is a folder"},
      {"/dev/zero", "it is not a regular file"},
  };
  for (const auto& [path, reason] : cases) {
    messages.messages.clear();
    EXPECT_FALSE(OpenDocument(ws, path.string(), messages));
    EXPECT_TRUE(State(ws) == before) << path;
    EXPECT_EQ(messages.messages, std::vector<std::string>{"The document \"" + path.string() +
                                                          "\" was not opened: " + reason + "."});
  }
}

TEST_F(DocumentCommands, AppendsTheExtensionOnlyToANameWithoutOne) {
  EXPECT_EQ(WithDocumentExtension("/d/work"), "/d/work.mrl");
  EXPECT_EQ(WithDocumentExtension("/d.v2/work"), "/d.v2/work.mrl");
  EXPECT_EQ(WithDocumentExtension("/d/work.mrl"), "/d/work.mrl");
  EXPECT_EQ(WithDocumentExtension("/d/work.txt"), "/d/work.txt");

  ASSERT_TRUE(SaveDocument(ws, (dir / "plain").string(), messages));
  EXPECT_TRUE(fs::exists(dir / "plain.mrl"));
  EXPECT_FALSE(fs::exists(dir / "plain"));

  // A name that exists is taken as it is: a folder or a device is refused,
  // not saved beside as "adir.mrl" or "/dev/null.mrl".
  fs::create_directories(dir / "adir");
  EXPECT_EQ(WithDocumentExtension((dir / "adir").string()), (dir / "adir").string());
  EXPECT_EQ(WithDocumentExtension("/dev/null"), "/dev/null");
  EXPECT_FALSE(SaveDocument(ws, (dir / "adir").string(), messages));
  EXPECT_FALSE(SaveDocument(ws, "/dev/null", messages));
  EXPECT_EQ(messages.messages,
            (std::vector<std::string>{
                "The document \"" + (dir / "adir").string() + "\" was not saved: it is a folder.",
                "The document \"/dev/null\" was not saved: it is not a regular file."}));
  EXPECT_FALSE(fs::exists(dir / "adir.mrl"));
  EXPECT_FALSE(fs::exists("/dev/null.mrl"));
}

// What the format cannot hold is caught by reading the new file back
// before it replaces the old one.
TEST_F(DocumentCommands, ASaveThatWouldNotReadBackTheSameReplacesNothing) {
  const std::string path = File("work.mrl", "the old file");
  const struct {
    const char* name;
    std::function<void(Worksheet&)> change;
    std::string reason;
  } cases[] = {
      {"line break in a cell", [](Worksheet& w) { w.SetCellText(2, 1, "a\r\nb"); },
       "it could not be opened again (line 27: result 1: field 7 (Se) is not a number)"},
      {"tab in a cell", [](Worksheet& w) { w.SetCellText(3, 4, "1\t2"); },
       "it would open again with a different cell (3, 4)"},
      {"line break in a field", [](Worksheet& w) { w.panel.SetText(PanelField::K, "50\rModel= 14 "); },
       "it could not be opened again (line 5: the model number 14 is outside 1..13)"},
      {"a line over 1 MiB", [](Worksheet& w) { w.SetCellText(1, 1, std::string((1u << 20) + 1, 'x')); },
       "it could not be opened again (line 17: the line is longer than 1 MiB)"},
      {"model 0", [](Worksheet& w) { w.Model = 0; },
       "it could not be opened again (line 10: the model number 0 is outside 1..13)"},
  };
  for (const auto& c : cases) {
    Worksheet work;
    work.LoadMainWindow();
    c.change(work);
    messages.messages.clear();
    EXPECT_FALSE(SaveDocument(work, path, messages)) << c.name;
    EXPECT_EQ(messages.messages,
              std::vector<std::string>{"The document \"" + path + "\" was not saved: " + c.reason + "."})
        << c.name;
    EXPECT_EQ(Contents(path), "the old file") << c.name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(DocumentCommands, AFailedSaveSaysSoAndLeavesWhatWasThere) {
  const fs::path target = dir / "taken.mrl";
  fs::create_directories(target / "inside");
  EXPECT_FALSE(SaveDocument(ws, target.string(), messages));
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].rfind(
                "The document \"" + target.string() + "\" was not saved: it is a folder.", 0),
            0u)
      << messages.messages[0];
  EXPECT_TRUE(fs::exists(target / "inside"));

  messages.messages.clear();
  EXPECT_FALSE(SaveDocument(ws, (dir / "no" / "such.mrl").string(), messages));
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].find("cannot be created (No such file or directory)"), std::string::npos);
}

TEST_F(DocumentCommands, MenuCommandsAskWithTheFilterAndDoNothingOnCancel) {
  SomeWork();
  const State before(ws);
  ScriptedFileDialog dialog;
  mnuOpen_Click(ws, dialog, messages);
  mnuSaveAs_Click(ws, dialog, messages);
  EXPECT_EQ(dialog.filters,
            (std::vector<std::string>{"Morlan Files (*.mrl) |*.mrl", "Morlan Files (*.mrl) |*.mrl"}));
  EXPECT_TRUE(State(ws) == before);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_TRUE(fs::is_empty(dir));

  dialog.answers = {(dir / "menu").string(), (dir / "menu.mrl").string()};
  mnuSaveAs_Click(ws, dialog, messages);
  Worksheet other;
  other.LoadMainWindow();
  mnuOpen_Click(other, dialog, messages);
  EXPECT_EQ(other.Sheet.TextAt(10, 20), "kept");
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(DocumentCommands, NewEmptiesTheCellsAndNothingElse) {
  SomeWork();
  ws.Sheet.SetRows(13);
  ws.SetCellText(12, 20, "x");
  mnuNew_Click(ws);
  for (int r = 1; r < 13; ++r)
    for (int c = 1; c < kSheetCols; ++c) EXPECT_EQ(ws.Sheet.TextAt(r, c), "") << r << "," << c;
  EXPECT_EQ(ws.Sheet.TextAt(9, 0), "Φ");
  EXPECT_EQ(ws.Sheet.Rows(), 13);
  EXPECT_EQ(ws.panel.Text(PanelField::K), "77");
  EXPECT_EQ(ws.Results[1].Method, "SV");
  EXPECT_TRUE(ws.Normalized);
}

}  // namespace
}  // namespace morlan
