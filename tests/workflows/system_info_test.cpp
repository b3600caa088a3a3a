#include "workflows/system_info.h"

#include <gtest/gtest.h>

#include <map>

#include "support/recording_platform.h"

namespace morlan {
namespace {

TEST(SystemInfo, DecodesStringsAndThirtyTwoBitNumbersAndKeepsOtherTypes) {
  struct Case {
    std::uint32_t type;
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {kValueString, std::string("C:\\PROGRA~1\\msinfo32.exe\0", 25), "C:\\PROGRA~1\\msinfo32.exe"},
      {kValueString, "no terminator", "no terminator"},
      {kValueString, std::string("\0", 1), ""},
      {kValueNumber, std::string("\x05\0\0\0", 4), "5"},
      {kValueNumber, "\x78\x56\x34\x12", "305419896"},
      {kValueNumber, std::string("\xFF\xFF\0\0", 4), "-1"},  // "&h00FFFF": the number rule's 16 bits
      {kValueNumber, "\xFF\xFF\xFF\xFF", "-1"},
      {kValueNumber, std::string("\x00\x00\x01\x00\x7F", 5), "65536"},
      {3, "binary", "previous"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeKeyValue(c.type, c.bytes, "previous"), c.text) << c.text;
}

class FakeStore : public ConfigStore {
 public:
  std::optional<std::string> GetKeyValue(const std::string& root, const std::string& key,
                                         const std::string& valueName) override {
    asked.push_back(root + "|" + key + "|" + valueName);
    const auto it = values.find(key + "|" + valueName);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, std::string> values;
  std::vector<std::string> asked;
};

class FakeLauncher : public ProgramLauncher {
 public:
  bool FileExists(const std::string& path) override { return path == existing; }
  bool Start(const std::string& path) override {
    started.push_back(path);
    return starts;
  }
  std::string existing;
  bool starts = true;
  std::vector<std::string> started;
};

TEST(SystemInfo, SaysItIsUnavailableWhereNothingIsFound) {
  EmptyConfigStore store;
  NullLauncher launcher;
  RecordingMessageBox messages;
  StartSysInfo(store, launcher, messages);
  EXPECT_EQ(messages.messages, std::vector<std::string>{"現時点ではｼｽﾃﾑ情報を使用できません"});
  EXPECT_TRUE(launcher.started.empty());
}

TEST(SystemInfo, StartsThePathFromTheFirstKeyOrTheFolderFromTheSecond) {
  RecordingMessageBox messages;
  {
    FakeStore store;
    store.values["SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH"] = "C:\\msinfo32.exe";
    FakeLauncher launcher;
    StartSysInfo(store, launcher, messages);
    EXPECT_EQ(launcher.started, std::vector<std::string>{"C:\\msinfo32.exe"});
    EXPECT_EQ(store.asked.front(), "HKEY_LOCAL_MACHINE|SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH");
  }
  {
    FakeStore store;
    store.values["SOFTWARE\\Microsoft\\Shared Tools Location|MSINFO"] = "C:\\Tools";
    FakeLauncher launcher;
    launcher.existing = "C:\\Tools\\MSINFO32.EXE";
    StartSysInfo(store, launcher, messages);
    EXPECT_EQ(launcher.started, std::vector<std::string>{"C:\\Tools\\MSINFO32.EXE"});
  }
  EXPECT_TRUE(messages.messages.empty());
}

TEST(SystemInfo, SaysItIsUnavailableWhenTheProgramIsMissingOrDoesNotStart) {
  FakeStore store;
  store.values["SOFTWARE\\Microsoft\\Shared Tools Location|MSINFO"] = "C:\\Tools";
  FakeLauncher launcher;
  RecordingMessageBox messages;
  StartSysInfo(store, launcher, messages);
  EXPECT_TRUE(launcher.started.empty()) << "the folder has no MSINFO32.EXE";
  store.values["SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH"] = "C:\\broken.exe";
  launcher.starts = false;
  StartSysInfo(store, launcher, messages);
  EXPECT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[1], kSysInfoUnavailable);
}

}  // namespace
}  // namespace morlan
