#include "document/legacy_text.h"

#include <gtest/gtest.h>

namespace morlan {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  std::string utf8;
};

TEST(LegacyText, KeepsUtf8AndDecodesEverythingElse) {
  const Case cases[] = {
      {"ascii", "1.5e-3\tabc", "1.5e-3\tabc"},
      {"valid utf-8 stays", "\xCF\x84\x31/ns \xCE\xA6", "τ1/ns Φ"},
      {"cp932 double-byte", "\x83\x65\x83\x58\x83\x67", "テスト"},
      {"cp932 half-width katakana", "\xBC\xBD\xC3\xD1", "ｼｽﾃﾑ"},
      {"cp932 mixed with ascii",
       "A\x82\xA0"
       "B",
       "AあB"},
      {"byte cp932 lacks falls back to windows-1252", "\x80x\xFF", "€xÿ"},
      {"lead byte at the end", "x\x83", "xƒ"},
      {"unassigned windows-1252 byte", "\xA0\x81", "\xC2\xA0\xC2\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(LegacyTextToUtf8(c.bytes), c.utf8) << c.name;
}

TEST(LegacyText, RecognisesMalformedUtf8) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF")) << "overlong";
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")) << "surrogate";
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80")) << "beyond U+10FFFF";
  EXPECT_FALSE(IsValidUtf8("\xE3\x81")) << "cut short";
  EXPECT_FALSE(IsValidUtf8("\x83\x65"));
}

}  // namespace
}  // namespace morlan
