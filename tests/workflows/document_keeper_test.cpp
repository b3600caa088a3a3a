// The open document's file, its unsaved changes and the question before
// they would be lost, "Save" beside "Save as", and the recent documents.
#include "workflows/document_keeper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "document/document.h"
#include "quenching_sheets.h"
#include "session_fixture.h"
#include "support/scratch_directory.h"

namespace morlan {
namespace {

namespace fs = std::filesystem;

class Keeper : public ::testing::Test {
 protected:
  test::ScratchDirectory scratch{"morlan-keeper-"};
  const fs::path dir = scratch.Dir();

  std::string Path(const std::string& name) const { return scratch.Path(name); }
  // A saved document with 7 in cell (1, 1).
  std::string SavedDocument(const std::string& name) {
    test::SessionFixture other;
    other.ws.SetCellText(1, 1, "7");
    const std::string path = Path(name);
    EXPECT_TRUE(other.session.SaveDocument(path));
    return path;
  }

  test::SessionFixture f;
  ScriptedSaveQuestion question;
  DocumentKeeper keeper{f.session, question};
};

TEST_F(Keeper, EveryChangeOfTheDocumentMarksIt) {
  const std::pair<const char*, std::function<void(Session&)>> changes[] = {
      {"cell", [](Session& s) { s.ws.SetCellText(2, 3, "1"); }},
      {"field", [](Session& s) { s.ws.panel.SetText(PanelField::kq2, "5e9"); }},
      {"model", [](Session& s) { s.opnModel_Click(4); }},
      {"setting", [](Session& s) { s.opnAssessment_Click(0); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    test::SessionFixture s;
    ScriptedSaveQuestion q;
    DocumentKeeper k(s.session, q);
    int notices = 0;
    k.onChange = [&notices] { ++notices; };
    change(s.session);
    EXPECT_TRUE(k.Modified());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(k.Caption(), "*" + s.ws.panel.WindowCaption());
  }
}

TEST_F(Keeper, TakingAChangeBackUnmarksItAndMovingOrTheEditBoxMarkNothing) {
  const std::string before = f.ws.panel.Text(PanelField::kq2);
  f.ws.panel.SetText(PanelField::kq2, before + "1");
  f.ws.SetCellText(2, 3, "1");
  EXPECT_TRUE(keeper.Modified());
  f.ws.panel.SetText(PanelField::kq2, before);
  f.ws.SetCellText(2, 3, "");
  EXPECT_FALSE(keeper.Modified());
  EXPECT_EQ(keeper.Caption(), f.ws.panel.WindowCaption());
  f.ws.SelectCell(3, 3);
  f.ws.panel.SetText(PanelField::Edit, "9");
  EXPECT_FALSE(keeper.Modified());
}

TEST_F(Keeper, AResultRowIsAChange) {
  test::TypeDynamicDecays(f, {{1, test::kTau0Ns}}, 5e9);
  f.TypeField(PanelField::kq2, "1e9");
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  ASSERT_EQ(f.session.mnuDecayCurveAnalysis_Click(), CommandStatus::Done);
  const std::string path = Path("results.mrl");
  f.views.files.answers = {path};
  ASSERT_TRUE(keeper.SaveAs());
  EXPECT_FALSE(keeper.Modified());
  f.session.cmdClearAll_Click();
  EXPECT_TRUE(keeper.Modified());
}

// Each command that would lose the changes, with each answer.
TEST_F(Keeper, AsksBeforeNewOpenAndQuitAndDoesWhatTheAnswerSays) {
  std::string other;
  struct Command {
    const char* what;
    std::function<void(DocumentKeeper&, test::SessionFixture&)> run;
    std::function<bool(Worksheet&)> wentAhead;
  };
  const Command commands[] = {
      {"New", [](DocumentKeeper& k, test::SessionFixture&) { k.New(); },
       [](Worksheet& ws) { return ws.Sheet.TextAt(1, 1).empty(); }},
      {"Open",
       [&other](DocumentKeeper& k, test::SessionFixture& s) {
         s.views.files.answers.push_back(other);
         k.Open();
       },
       [](Worksheet& ws) { return ws.Sheet.TextAt(1, 1) == "7"; }},
      {"Open a dropped file", [&other](DocumentKeeper& k, test::SessionFixture&) { k.OpenPath(other); },
       [](Worksheet& ws) { return ws.Sheet.TextAt(1, 1) == "7"; }},
  };
  struct Answer {
    SaveAnswer answer;
    const char* savedAs;  // the Save dialog's answer; nullptr: not asked
    bool goesAhead, saved;
  };
  const Answer answers[] = {
      {SaveAnswer::Cancel, nullptr, false, false},
      {SaveAnswer::Discard, nullptr, true, false},
      {SaveAnswer::Save, "kept.mrl", true, true},
      {SaveAnswer::Save, "", false, false},  // the Save dialog cancelled
  };
  for (const Command& c : commands)
    for (const Answer& a : answers) {
      SCOPED_TRACE(std::string(c.what) + " answered " + std::to_string(static_cast<int>(a.answer)) + " " +
                   (a.savedAs ? a.savedAs : "-"));
      test::SessionFixture s;
      ScriptedSaveQuestion q;
      DocumentKeeper k(s.session, q);
      s.ws.SetCellText(1, 1, "typed");
      q.answers = {a.answer};
      fs::remove(Path("kept.mrl"));
      other = SavedDocument("other.mrl");  // a Save below may write over it
      if (a.savedAs) s.views.files.answers = {a.savedAs[0] ? Path(a.savedAs) : ""};
      c.run(k, s);
      EXPECT_EQ(q.asked, std::vector<std::string>{kSaveChangesQuestion});
      EXPECT_EQ(c.wentAhead(s.ws), a.goesAhead);
      EXPECT_EQ(fs::exists(Path("kept.mrl")), a.saved);
      if (!a.goesAhead) {
        EXPECT_EQ(s.ws.Sheet.TextAt(1, 1), "typed");
      }
      if (a.goesAhead) {
        EXPECT_FALSE(k.Modified());
      }
      // Quitting asks in the same way.
      s.ws.SetCellText(1, 1, "more");
      q.answers = {a.answer};
      if (a.savedAs) s.views.files.answers = {a.savedAs[0] ? Path(a.savedAs) : ""};
      EXPECT_EQ(k.MayDiscard(), a.goesAhead);
    }
}

TEST_F(Keeper, NothingIsAskedWithoutChanges) {
  keeper.New();
  EXPECT_TRUE(keeper.OpenPath(SavedDocument("a.mrl")));
  EXPECT_TRUE(keeper.MayDiscard());
  EXPECT_TRUE(question.asked.empty());
}

TEST_F(Keeper, SaveWritesTheDocumentsOwnFileAndSaveAsAsks) {
  // Without a file, Save asks as Save as does, and the name gets ".mrl".
  f.ws.SetCellText(1, 1, "1");
  f.views.files.answers = {Path("first")};
  ASSERT_TRUE(keeper.Save());
  EXPECT_EQ(keeper.Path(), Path("first.mrl"));
  EXPECT_FALSE(keeper.Modified());

  // With one, Save writes it without asking, and the dialogs start beside it.
  f.ws.SetCellText(1, 1, "2");
  EXPECT_TRUE(keeper.Modified());
  ASSERT_TRUE(keeper.Save());
  EXPECT_EQ(f.views.files.filters.size(), 1u);
  const ReadResult read = ReadDocumentFile(Path("first.mrl"), kSheetRows, kSheetCols);
  ASSERT_TRUE(read.document);
  EXPECT_EQ(read.document->Sheet.at(0).at(0), "2");

  fs::create_directories(dir / "sub");
  f.views.files.answers = {(dir / "sub" / "second.mrl").string()};
  ASSERT_TRUE(keeper.SaveAs());
  EXPECT_EQ(f.views.files.startFolder, dir.string());
  EXPECT_EQ(keeper.Path(), (dir / "sub" / "second.mrl").string());
  f.views.files.answers = {""};
  keeper.Open();
  EXPECT_EQ(f.views.files.startFolder, (dir / "sub").string());
  // A cancelled Save as keeps the document's file.
  EXPECT_FALSE(keeper.SaveAs());
  EXPECT_EQ(keeper.Path(), (dir / "sub" / "second.mrl").string());
}

TEST_F(Keeper, AFailedSaveKeepsTheChangesAndStopsTheCommand) {
  f.ws.SetCellText(1, 1, "1");
  question.answers = {SaveAnswer::Save};
  f.views.files.answers = {dir.string()};  // a folder cannot be replaced
  keeper.New();
  EXPECT_EQ(f.ws.Sheet.TextAt(1, 1), "1");
  EXPECT_TRUE(keeper.Modified());
  EXPECT_EQ(f.views.messages.messages.size(), 1u);
}

TEST_F(Keeper, NewForgetsTheFile) {
  ASSERT_TRUE(keeper.OpenPath(SavedDocument("a.mrl")));
  keeper.New();
  EXPECT_TRUE(keeper.Path().empty());
  EXPECT_FALSE(keeper.Modified());
  f.views.files.answers = {""};
  EXPECT_FALSE(keeper.Save());  // asked for a name, cancelled
  EXPECT_EQ(f.views.files.filters.size(), 1u);
}

TEST_F(Keeper, RefusesToReplaceTheDocumentDuringAnAnalysis) {
  f.ws.SetCellText(1, 1, "1");
  ASSERT_TRUE(keeper.Modified());
  // A command that arrives while a fit lets events run.
  f.views.pump.onPump = [this] {
    keeper.New();
    keeper.OpenPath(Path("none.mrl"));
  };
  test::TypeDynamicDecays(f, {{1, test::kTau0Ns}}, 5e9);
  f.TypeField(PanelField::kq2, "1e9");
  ASSERT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  f.session.mnuDecayCurveAnalysis_Click();
  EXPECT_TRUE(question.asked.empty());
  EXPECT_FALSE(f.ws.Sheet.TextAt(1, 1).empty());
}

TEST(RecentDocuments, TheLatestFirstEachOnceAtMostEight) {
  std::vector<std::string> list;
  for (int i = 1; i <= 9; ++i) list = WithRecentDocument(list, std::to_string(i));
  EXPECT_EQ(list, (std::vector<std::string>{"9", "8", "7", "6", "5", "4", "3", "2"}));
  list = WithRecentDocument(list, "5");
  EXPECT_EQ(list, (std::vector<std::string>{"5", "9", "8", "7", "6", "4", "3", "2"}));
}

}  // namespace
}  // namespace morlan
