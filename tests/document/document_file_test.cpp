#include "document/document_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace morlan {
namespace {

namespace fs = std::filesystem;

class ReplaceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("morlan-replace-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::size_t FilesInDir() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }

  fs::path dir;
};

TEST_F(ReplaceFile, CreatesANewFileAndReplacesAnOldOneLeavingNothingElse) {
  const fs::path target = dir / "work.mrl";
  EXPECT_EQ(ReplaceFileContents(target.string(), std::string("a\0b", 3)), std::nullopt);
  EXPECT_EQ(Contents(target), std::string("a\0b", 3));
  EXPECT_EQ(ReplaceFileContents(target.string(), "second"), std::nullopt);
  EXPECT_EQ(Contents(target), "second");
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(ReplaceFile, KeepsThePermissionsOfTheFileItReplaces) {
  const fs::path target = dir / "work.mrl";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(ReplaceFileContents(target.string(), "new"), std::nullopt);
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ReplaceFile, ReportsAFolderThatDoesNotExist) {
  const auto failure = ReplaceFileContents((dir / "missing" / "work.mrl").string(), "x");
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "the file cannot be created (No such file or directory)");
}

TEST_F(ReplaceFile, LeavesTheOldFileWhenTheTargetCannotBeReplaced) {
  const fs::path target = dir / "folder.mrl";
  fs::create_directories(target / "inside");
  const auto failure = ReplaceFileContents(target.string(), "x");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("the file cannot be replaced (", 0), 0u) << *failure;
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(FilesInDir(), 1u) << "the temporary file is removed";
}

// A file-size limit makes the write itself fail, whoever runs the test.
TEST_F(ReplaceFile, LeavesTheOldFileIntactWhenWritingFails) {
  const fs::path target = dir / "work.mrl";
  std::ofstream(target) << "the old document";
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto failure = ReplaceFileContents(target.string(), std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previousHandler);
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "the file cannot be written (File too large)");
  EXPECT_EQ(Contents(target), "the old document");
  EXPECT_EQ(FilesInDir(), 1u);
}

}  // namespace
}  // namespace morlan
