// The project file (.mrlz): the document and the raw decays together.
#include "workflows/project_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "document/document.h"
#include "session_fixture.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "workflows/document_keeper.h"
#include "workflows/project_commands.h"

namespace morlan {
namespace {

namespace fs = std::filesystem;

class ProjectFile : public ::testing::Test {
 protected:
  test::ScratchDirectory scratch{"morlan-project-"};
  const fs::path dir = scratch.Dir();
  std::string Path(const std::string& name) const { return scratch.Path(name); }
};

// Two decays on one response, the first fitted, with every kind of value.
RawDecays SomeDecays() {
  RawDecays raw;
  raw.decays = {{0, {"d0.txt:Decay", "2", {0, 10.5, 1e6, 3}, 0.0125, 8e7}},
                {0.015, {"d1.phu:0", "0", {1, 2, 3, 4}, std::nullopt, std::nullopt}}};
  raw.irfs = {{"irf.txt:2", "2", {0.25, 100, 7}, 0.0125, std::nullopt}};
  raw.channelWidthNs = 0.0125;
  raw.exponentials = 2;
  raw.fitRangeNs = std::make_pair(0.5, 40.25);
  raw.estimator = DecayEstimator::Pearson;
  DecayFitRecord fit;
  fit.concentration = 0;
  fit.curve = "d0.txt:Decay";
  fit.exponentials = 2;
  fit.lifetimesNs = {4.1, 0.9};
  fit.amplitudes = {0.3, 0.7};
  fit.fractions = {0.66, 0.34};
  fit.shiftNs = -0.01;
  fit.background = 2.5;
  fit.stderrs = {{0.01, std::nullopt}, {0.002, 0.002}, 0.001, std::nullopt};
  fit.deviance = 1012.5;
  fit.n = 4000;
  fit.p = 6;
  fit.devianceDof = 1012.5 / 3994;
  fit.pearsonChi2r = 1.01;
  fit.runsP = 0.4;
  fit.durbinWatson = 1.98;
  fit.counts = 1e6;
  fit.repetitionRateMHz = 80;
  fit.estimator = DecayEstimator::Pearson;
  fit.warnings = {"fewer than 10^4 counts"};
  raw.fits = {fit, std::nullopt};
  return raw;
}

TEST_F(ProjectFile, OpenSaveOpenGivesTheSameBytesAndTheDocumentAsSaveWritesIt) {
  test::SessionFixture a;
  a.ws.SetCellText(1, 1, "0");
  a.ws.SetCellText(9, 1, "1.5");
  a.session.opnModel_Click(3);
  a.session.decays = SomeDecays();
  const std::string first = Path("a.mrlz"), second = Path("b.mrlz");
  ASSERT_TRUE(a.session.SaveDocument(first));
  const std::string bytes = test::FileBytes(first);
  const ProjectRead read = ReadProject(bytes);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.documentBytes, WriteDocument(a.ws));

  test::SessionFixture b;
  ASSERT_TRUE(b.session.OpenDocument(first));
  EXPECT_EQ(WriteDocument(b.ws), WriteDocument(a.ws));
  EXPECT_EQ(b.session.decays.decays.at(1).curve.counts, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(b.session.decays.irfs.at(0).counts, (std::vector<double>{0.25, 100, 7}));
  ASSERT_TRUE(b.session.decays.fits.at(0));
  EXPECT_EQ(b.session.decays.fits[0]->stderrs.lifetimesNs[1], std::nullopt);
  EXPECT_EQ(b.session.decays.fits[0]->warnings, SomeDecays().fits[0]->warnings);
  ASSERT_TRUE(b.session.SaveDocument(second));
  EXPECT_EQ(test::FileBytes(second), bytes);
}

TEST_F(ProjectFile, ABrokenProjectIsRefusedAndChangesNothing) {
  const std::string good = WriteProject("Morlan File\r\n", SomeDecays());
  ASSERT_FALSE(good.empty());
  const std::pair<std::string, const char*> cases[] = {
      {"hello\r\n", "This file type is not recognized."},
      {good.substr(0, good.size() / 2), "it is not a readable ZIP archive"},
      {std::string("PK\x03\x04", 4) + "rubbish", "it is not a readable ZIP archive"},
      {WriteProject("not a document\r\n", {}), "document.mrl: This file type is not recognized."},
  };
  for (const auto& [bytes, says] : cases) {
    const std::string path = Path("broken.mrlz");
    {
      std::ofstream out(path, std::ios::binary);
      out << bytes;
    }
    test::SessionFixture f;
    f.ws.SetCellText(1, 1, "kept");
    f.session.decays = SomeDecays();
    EXPECT_FALSE(f.session.OpenDocument(path));
    EXPECT_EQ(f.ws.Sheet.TextAt(1, 1), "kept");
    EXPECT_EQ(f.session.decays.decays.size(), 2u);
    ASSERT_EQ(f.views.messages.messages.size(), 1u);
    EXPECT_NE(f.views.messages.messages[0].find(says), std::string::npos) << f.views.messages.messages[0];
  }
}

TEST_F(ProjectFile, OpeningAnMrlDocumentOrNewLeavesNoRawDecays) {
  test::SessionFixture f;
  const std::string mrl = Path("plain.mrl");
  ASSERT_TRUE(f.session.SaveDocument(mrl));
  f.session.decays = SomeDecays();
  ASSERT_TRUE(f.session.OpenDocument(mrl));
  EXPECT_TRUE(f.session.decays.Empty());
  f.session.decays = SomeDecays();
  f.session.mnuNew_Click();
  EXPECT_TRUE(f.session.decays.Empty());
}

TEST_F(ProjectFile, SavingRawDecaysAsMrlAsksFirstAndSavesOnlyOnSave) {
  test::SessionFixture f;
  ScriptedSaveQuestion question;
  DocumentKeeper keeper(f.session, question);
  f.session.decays = SomeDecays();
  const std::string mrl = Path("plain.mrl");
  f.views.files.answers = {mrl, mrl};
  question.answers = {SaveAnswer::Cancel, SaveAnswer::Save};
  EXPECT_FALSE(keeper.SaveAs());
  EXPECT_FALSE(fs::exists(mrl));
  EXPECT_TRUE(keeper.SaveAs());
  EXPECT_TRUE(fs::exists(mrl));
  EXPECT_EQ(question.asked, std::vector<std::string>(2, "The raw decays are not kept in a .mrl document."));
  f.views.files.answers = {Path("p.mrlz")};
  EXPECT_TRUE(keeper.SaveAs());
  EXPECT_EQ(question.asked.size(), 2u);
  EXPECT_EQ(f.views.files.filters.back(), "Morlan Files (*.mrl) |*.mrl|Morlan Projects (*.mrlz) |*.mrlz");
}

TEST_F(ProjectFile, NewRawDecaysAreAChangeOfTheDocument) {
  test::SessionFixture f;
  ScriptedSaveQuestion question;
  DocumentKeeper keeper(f.session, question);
  EXPECT_FALSE(keeper.Modified());
  f.session.decays = SomeDecays();
  EXPECT_TRUE(keeper.Modified());
  f.views.files.answers = {Path("p.mrlz")};
  ASSERT_TRUE(keeper.SaveAs());
  EXPECT_FALSE(keeper.Modified());
  f.session.decays.decays[0].concentration = 0.5;
  EXPECT_TRUE(keeper.Modified());
}

}  // namespace
}  // namespace morlan
