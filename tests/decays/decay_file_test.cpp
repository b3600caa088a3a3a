/*
 * Checks the step from a file name typed by a user to a curve: ParseCurveSpec splits the text into
 * file and curve, ReadDecayCurve reads the file and picks the curve, and ReadDecayBytes chooses a
 * format from the contents alone. Tests that need a real file write it with TempFile and remove it
 * themselves.
 */
#include "decays/decay_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "phu_bytes.h"

namespace morlan {
namespace {

std::string TempFile(const std::string& name, const std::string& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(DecayFile, ChoosesTheReaderByTheContents) {
  EXPECT_EQ(ReadDecayBytes(test::PhuWithCurves(2, 3), "x").curves.size(), 2u);
  EXPECT_EQ(ReadDecayBytes("*BLOCK 7\n1\n*END\n", "x").curves.at(0).name, "x:7");
  EXPECT_EQ(ReadDecayBytes("a\tb\n1\t2\n", "x").curves.at(1).name, "x:b");
}

TEST(DecayFile, ASpecSplitsAtItsLastColonUnlessAPathFollows) {
  // A slash after the last colon makes that colon part of the path, and a colon with nothing after
  // it stays in the file name.
  const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
      {"irf.txt", "irf.txt", std::nullopt},         {"irf.txt:2", "irf.txt", "2"},
      {"a:b/irf.txt", "a:b/irf.txt", std::nullopt}, {"a:b/m.phu:0", "a:b/m.phu", "0"},
      {"irf.txt:", "irf.txt:", std::nullopt},
  };
  for (const auto& [text, file, curve] : cases) {
    const CurveSpec spec = ParseCurveSpec(text);
    EXPECT_EQ(spec.file, file) << text;
    EXPECT_EQ(spec.curve, curve) << text;
  }
}

TEST(DecayFile, PicksACurveByNameOrNumberAndSaysWhichExistOtherwise) {
  const std::string path = TempFile("pick.txt", "Time\tIRF\tDecay\n0\t1\t5\n1\t2\t6\n");
  EXPECT_EQ(ReadDecayCurve({path, "Decay"}).curves.at(0).counts, (std::vector<double>{5, 6}));
  // No curve is named 2, so the text is taken as a column number: Time is column 1 and IRF column
  // 2.
  EXPECT_EQ(ReadDecayCurve({path, "2"}).curves.at(0).counts, (std::vector<double>{1, 2}));
  EXPECT_EQ(ReadDecayCurve({path, std::nullopt}).curves.at(0).name, path + ":IRF");
  const DecayRead none = ReadDecayCurve({path, "Other"});
  EXPECT_FALSE(none.ok());
  EXPECT_NE(none.error.find("has no curve \"Other\" (it has IRF, Decay)"), std::string::npos) << none.error;
  std::filesystem::remove(path);
}

TEST(DecayFile, RefusesWhatCannotBeReadWithTheReason) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  const DecayRead dir = ReadDecayFile(folder);
  EXPECT_EQ(dir.error, folder + ": cannot be read (it is a folder)");
  const DecayRead missing = ReadDecayFile(folder + "/no-such-decay.txt");
  EXPECT_NE(missing.error.find("cannot be read (No such file or directory)"), std::string::npos);
}

}  // namespace
}  // namespace morlan
