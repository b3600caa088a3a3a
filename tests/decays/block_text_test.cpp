/*
 * Feeds text to ReadBlockText and checks the curves or the error that come back in a DecayRead.
 * Lines before the first *BLOCK are skipped, *BLOCK and *END are matched in either case, and blank
 * lines inside a block add no count.
 */
#include "decays/block_text.h"

#include <gtest/gtest.h>

namespace morlan {
namespace {

TEST(BlockText, ReadsEachBlockAsACurveNamedByItsNumber) {
  const std::string text =
      "Exported by an instrument\r\nChannels 3\r\n*BLOCK 1\r\n5\r\n6\r\n7\r\n*END\r\n"
      "\r\n*block 2\r\n1.5\r\n\r\n2.5\r\n*end\r\n";
  ASSERT_TRUE(LooksLikeBlockText(text));
  const DecayRead read = ReadBlockText(text, "b.asc");
  ASSERT_TRUE(read.ok()) << read.error;
  ASSERT_EQ(read.curves.size(), 2u);
  EXPECT_EQ(read.curves[0].name, "b.asc:1");
  EXPECT_EQ(read.curves[0].counts, (std::vector<double>{5, 6, 7}));
  EXPECT_EQ(read.curves[1].name, "b.asc:2");
  EXPECT_EQ(read.curves[1].counts, (std::vector<double>{1.5, 2.5}));
  // The block text states no time scale, so the width stays unset.
  EXPECT_FALSE(read.curves[0].channelWidthNs);
}

TEST(BlockText, RefusesBrokenBlocksNamingTheLine) {
  const std::pair<std::string, const char*> cases[] = {
      {"no blocks\n1\n", "b.asc: expected a *BLOCK"},
      {"*BLOCK 1\n1\n2\n", "b.asc: line 3: expected *END for the *BLOCK of line 1"},
      {"*BLOCK 1\n1\n*BLOCK 2\n", "b.asc: line 3: expected *END before the next *BLOCK"},
      {"*BLOCK 1\n1\n1 2\n*END\n", "b.asc: line 3: expected one count per line"},
      {"*BLOCK 1\n-1\n*END\n", "b.asc: line 2: a count cannot be negative"},
      {"*BLOCK 1\n*END\n", "b.asc: line 2: expected counts before *END"},
  };
  for (const auto& [text, says] : cases) {
    const DecayRead read = ReadBlockText(text, "b.asc");
    EXPECT_FALSE(read.ok()) << text;
    EXPECT_NE(read.error.find(says), std::string::npos) << read.error;
  }
}

}  // namespace
}  // namespace morlan
