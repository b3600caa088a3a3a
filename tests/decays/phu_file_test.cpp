/*
 * Checks ReadPhu on files built in memory by PhuBytes and PhuWithCurves. Good files must give back
 * the counts, width and rate stored for each curve, even though the curves lie in the file in
 * reverse order. Broken files must be refused with a message that begins with the file name, and
 * so must a file cut at any length.
 */
#include "decays/phu_file.h"

#include <gtest/gtest.h>

#include "phu_bytes.h"

namespace morlan {
namespace {

using test::PhuBytes;
using test::PhuWithCurves;

constexpr double kRelTol = 1e-12;

TEST(PhuFile, ReadsEveryCurveAtItsOffsetWithItsWidthAndRate) {
  const DecayRead read = ReadPhu(PhuWithCurves(3, 5), "f.phu");
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.curves.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const DecayCurve& c = read.curves[static_cast<std::size_t>(i)];
    EXPECT_EQ(c.name, "f.phu:" + std::to_string(i));
    EXPECT_EQ(c.number, std::to_string(i));
    ASSERT_EQ(c.counts.size(), 5u);
    // The counts tell the curves apart: bin 3 of curve 2 holds 2003, so reading at a wrong offset
    // shows up here.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(c.counts[static_cast<std::size_t>(k)], i * 1000 + k);
    // Resolutions are stored in seconds: curve 1 has 8e-12 s, which is 0.008 ns.
    EXPECT_NEAR(*c.channelWidthNs, (i + 1) * 0.004, kRelTol);
    EXPECT_EQ(*c.repetitionRateHz, (i + 1) * 1e7);
  }
}

TEST(PhuFile, ASyncRateOfZeroOrNoneLeavesTheRateUnknown) {
  // Built only for its size. A tag's value takes 8 bytes whatever it is, so a header with offset 0
  // is as long as the final one, and its size is the offset at which the counts will start.
  PhuBytes b;
  b.Int("HistoResult_NumberOfCurves", -1, 1)
      .Int("HistResDscr_DataOffset", 0, 0)  // fixed below
      .Int("HistResDscr_HistogramBins", 0, 2)
      .Float("HistResDscr_MDescResolution", 0, 1e-11)
      .Int("HistResDscr_SyncRate", 0, 0)
      .End();
  PhuBytes fixed;
  fixed.Int("HistoResult_NumberOfCurves", -1, 1)
      .Int("HistResDscr_DataOffset", 0, static_cast<std::int64_t>(b.Size()))
      .Int("HistResDscr_HistogramBins", 0, 2)
      .Float("HistResDscr_MDescResolution", 0, 1e-11)
      .Int("HistResDscr_SyncRate", 0, 0)
      .End();
  fixed.Counts({7, 8});
  const DecayRead read = ReadPhu(fixed.Bytes(), "f.phu");
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_FALSE(read.curves[0].repetitionRateHz.has_value());
  EXPECT_EQ(read.curves[0].counts, (std::vector<double>{7, 8}));
}

struct Refusal {
  const char* what;
  std::string bytes;
  const char* says;  // part of the message
};

// The first bytes of a good file with two curves. The kept length is added up from 16 bytes of
// preamble and 48 bytes per tag, plus the text after a string tag.
std::string Truncated(std::size_t keep) { return PhuWithCurves(2, 4).substr(0, keep); }

TEST(PhuFile, RefusesBrokenFilesNamingTheByte) {
  const std::string whole = PhuWithCurves(2, 4);
  PhuBytes badType;
  // The type follows the preamble (16), the tag's name (32) and its index (4), hence byte 52 in
  // the expected message.
  badType.Tag("X", -1, static_cast<PhuTagType>(0x12345678u), 0).End();
  PhuBytes longString;
  // Claims 2^30 bytes of text and supplies none, so the length has to be compared with the file
  // before the text is read.
  longString.Tag("File_Comment", -1, PhuTagType::AnsiString, 1u << 30);
  PhuBytes noCurves;
  noCurves.Int("HistoResult_NumberOfCurves", -1, 0).End();
  PhuBytes noOffset;
  noOffset.Int("HistoResult_NumberOfCurves", -1, 1).End();
  // At 4 bytes per bin, 2^62 bins take 2^64 bytes, which wraps to 0 in 64 bits. A check that
  // simply multiplies would accept this curve.
  PhuBytes beyond;
  beyond.Int("HistoResult_NumberOfCurves", -1, 1)
      .Int("HistResDscr_DataOffset", 0, 100)
      .Int("HistResDscr_HistogramBins", 0, std::int64_t{1} << 62)
      .Float("HistResDscr_MDescResolution", 0, 1e-11)
      .End();
  // Offset 16 and one bin lie inside the file, so only the resolution can be refused: 1e300 s is
  // 1e309 ns, beyond the range of a double.
  PhuBytes tiny;
  tiny.Int("HistoResult_NumberOfCurves", -1, 1)
      .Int("HistResDscr_DataOffset", 0, 16)
      .Int("HistResDscr_HistogramBins", 0, 1)
      .Float("HistResDscr_MDescResolution", 0, 1e300)
      .End();
  // Keeping 16 + 48 + 20 bytes leaves the first tag, its 14 bytes of comment and 6 bytes of the
  // second tag. Dropping the last 3 bytes cuts into curve 0, which is stored last.
  const std::vector<Refusal> cases = {
      {"another magic", "PQTTTR\0\0" + whole.substr(8), "byte 0: expected \"PQHISTO\""},
      {"a file cut inside the preamble", whole.substr(0, 10), "byte 8"},
      {"a file cut inside a tag", Truncated(16 + 48 + 20), "expected a tag"},
      {"a file cut before the counts", whole.substr(0, whole.size() - 3), "go beyond the end of the file"},
      {"an unknown tag type", badType.Bytes(), "byte 52: expected a tag type"},
      {"a string longer than the file", longString.Bytes(), "beyond the end of the file"},
      {"no Header_End", PhuBytes().Int("A", -1, 1).Bytes(), "\"Header_End\""},
      {"no curves", noCurves.Bytes(), "expected 1 to"},
      {"a curve without its offset", noOffset.Bytes(), "HistResDscr_DataOffset(0)"},
      {"more bins than the file holds", beyond.Bytes(), "go beyond the end of the file"},
      {"a resolution beyond the range of ns", tiny.Bytes(), "expected a resolution above 0 s"},
  };
  for (const Refusal& c : cases) {
    const DecayRead read = ReadPhu(c.bytes, "f.phu");
    EXPECT_FALSE(read.ok()) << c.what;
    EXPECT_TRUE(read.curves.empty()) << c.what;
    EXPECT_NE(read.error.find("f.phu: "), std::string::npos) << c.what << ": " << read.error;
    EXPECT_NE(read.error.find(c.says), std::string::npos) << c.what << ": " << read.error;
  }
}

TEST(PhuFile, EveryShorterPrefixOfAFileIsRefused) {
  const std::string whole = PhuWithCurves(2, 3);
  // The counts run to the last byte, so even a file one byte short must be refused. The loop stops
  // before the full length, which is a valid file.
  for (std::size_t keep = 0; keep < whole.size(); ++keep)
    EXPECT_FALSE(ReadPhu(whole.substr(0, keep), "f.phu").ok()) << keep;
}

}  // namespace
}  // namespace morlan
