#include "core/replace_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/temporary_files.h"
#include "support/file_bytes.h"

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

  static std::string Contents(const fs::path& p) { return morlan::test::FileBytes(p); }
  std::size_t FilesInDir() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  // Runs `body` as the unprivileged user "nobody" in a child process;
  // the child's exit status is what `body` returns.
  static int AsNobody(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
      ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

// What must not be replaced is refused before anything is written.
TEST_F(ReplaceFile, RefusesWhatIsNotARegularFileOrIsReadOnly) {
  fs::create_directories(dir / "folder" / "inside");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::ofstream(dir / "locked") << "kept";
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const struct {
    fs::path path;
    const char* reason;
  } cases[] = {
      {dir / "folder", "it is a folder"},
      {dir / "fifo", "it is not a regular file"},
      {"/dev/null", "it is not a regular file"},
      {dir / "locked", "the file is read-only"},
  };
  for (const auto& c : cases) {
    const auto failure = ReplaceFileContents(c.path.string(), "x");
    EXPECT_EQ(failure.value_or("replaced"), c.reason) << c.path;
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder" / "inside"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(Contents(dir / "locked"), "kept");
  EXPECT_EQ(FilesInDir(), 3u) << "no temporary file is left";
}

TEST_F(ReplaceFile, FollowsSymbolicLinksAndReplacesTheFileTheyName) {
  fs::create_directories(dir / "real");
  std::ofstream(dir / "real" / "work.mrl") << "old";
  fs::create_symlink("real/work.mrl", dir / "hop");
  fs::create_symlink("hop", dir / "link.mrl");  // a chain of relative links
  ASSERT_EQ(ReplaceFileContents((dir / "link.mrl").string(), "new"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir / "link.mrl"));
  EXPECT_TRUE(fs::is_symlink(dir / "hop"));
  EXPECT_EQ(Contents(dir / "real" / "work.mrl"), "new");

  // A link to nothing yet creates the file it names.
  fs::create_symlink("real/fresh.mrl", dir / "dangling");
  ASSERT_EQ(ReplaceFileContents((dir / "dangling").string(), "made"), std::nullopt);
  EXPECT_EQ(Contents(dir / "real" / "fresh.mrl"), "made");
}

TEST_F(ReplaceFile, OverwritesAFileWithHardLinksInPlaceSoEveryLinkSeesTheNewBytes) {
  const fs::path target = dir / "work.mrl";
  std::ofstream(target) << "a longer old text";
  fs::create_hard_link(target, dir / "other.mrl");
  ASSERT_EQ(ReplaceFileContents(target.string(), "new"), std::nullopt);
  EXPECT_EQ(Contents(dir / "other.mrl"), "new");
  EXPECT_EQ(fs::hard_link_count(target), 2u);
  EXPECT_EQ(FilesInDir(), 2u);
}

TEST_F(ReplaceFile, ACheckThatFindsAFaultLeavesTheOldFile) {
  const fs::path target = dir / "work.mrl";
  std::ofstream(target) << "old";
  std::string seen;
  const auto failure = ReplaceFileContents(target.string(), "new", [&seen](const std::string& written) {
    seen = Contents(written);
    return std::optional<std::string>("it does not read back");
  });
  EXPECT_EQ(failure.value_or(""), "it does not read back");
  EXPECT_EQ(seen, "new") << "the check sees the complete new file";
  EXPECT_EQ(Contents(target), "old");
  EXPECT_EQ(FilesInDir(), 1u);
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

// Another user's files in a folder everyone may write (like /tmp): one the
// user may not write is refused; one the user may write keeps its owner.
TEST_F(ReplaceFile, KeepsAnotherUsersFileTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to create files of another user";
  // The test's folder lies in the build tree, which "nobody" may not reach
  // (a checkout under root's 0700 home): a fresh folder of the system's
  // temporary folder instead, open to all as /tmp is.
  char shared_dir[] = P_tmpdir "/morlan-nobody-XXXXXX";
  ASSERT_NE(::mkdtemp(shared_dir), nullptr);
  fs::remove_all(dir);
  dir = shared_dir;
  fs::permissions(dir, fs::perms::all | fs::perms::sticky_bit);
  const fs::path theirs = dir / "theirs.mrl";
  const fs::path shared = dir / "shared.mrl";
  std::ofstream(theirs) << "root's";
  std::ofstream(shared) << "everyone's";
  fs::permissions(theirs, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  fs::permissions(shared, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);

  EXPECT_EQ(AsNobody([&] {
              const auto failure = ReplaceFileContents(theirs.string(), "mine");
              return failure == "the file cannot be written (Permission denied)" ? 0 : 1;
            }),
            0);
  EXPECT_EQ(Contents(theirs), "root's");

  EXPECT_EQ(AsNobody([&] { return ReplaceFileContents(shared.string(), "new").has_value() ? 1 : 0; }), 0);
  EXPECT_EQ(Contents(shared), "new");
  struct stat st {};
  ASSERT_EQ(::stat(shared.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(FilesInDir(), 2u);
}

// Two programs saving one hard-linked document at once: without a lock the
// in-place writes interleaved and left one document's bytes cut short or
// padded with NUL bytes. Each round starts both saves together.
TEST_F(ReplaceFile, ConcurrentSavesOfAHardLinkedFileLeaveOneWholeFile) {
  const fs::path target = dir / "work.mrl";
  std::ofstream(target) << "old";
  fs::create_hard_link(target, dir / "other.mrl");
  // Different lengths, so that a mixture shows in the size.
  const std::string first(1 << 20, 'a'), second(1 << 19, 'b');
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (const std::string* bytes : {&first, &second}) {
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(start[1]);
        char go = 0;
        if (::read(start[0], &go, 1) < 0) ::_exit(2);  // returns when the parent closes its end
        ::_exit(ReplaceFileContents(target.string(), *bytes) ? 1 : 0);
      }
      children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every save succeeds";
    }
    const std::string now = Contents(target);
    ASSERT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    ASSERT_EQ(Contents(dir / "other.mrl"), now);
  }
  EXPECT_EQ(FilesInDir(), 2u) << "no lock or temporary file is left";
}

TEST_F(ReplaceFile, SavesATargetWhoseNameIsAsLongAsTheSystemAllows) {
  // The last: a name cut short for the new file's name falls inside a
  // character of two bytes.
  for (const std::string& name : {std::string(255, 'n'), std::string(251, 'n') + ".mrl",
                                  std::string(243, 'x') + "\u00e9\u00e9\u00e9\u00e9\u00e9"}) {
    const fs::path target = dir / name;
    ASSERT_EQ(ReplaceFileContents(target.string(), "first"), std::nullopt) << name.size();
    ASSERT_EQ(ReplaceFileContents(target.string(), "second"), std::nullopt) << name.size();
    EXPECT_EQ(Contents(target), "second");
    fs::remove(target);
  }
  EXPECT_EQ(FilesInDir(), 0u);
}

// A link in a shared folder (sticky, everyone may write, like /tmp) is
// followed as the kernel's protection would: a link of another user's is
// refused, one of the folder's owner's is followed.
TEST_F(ReplaceFile, RefusesALinkOfAnotherUserInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to make links of another user";
  const fs::path shared = dir / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  const fs::path precious = dir / "precious";
  std::ofstream(precious) << "root's";
  fs::create_symlink(precious, shared / "planted.mrl");
  ASSERT_EQ(::lchown((shared / "planted.mrl").c_str(), 65534, 65534), 0);
  fs::create_symlink(shared / "planted.mrl", shared / "mine.mrl");  // a chain through it

  EXPECT_EQ(ReplaceFileContents((shared / "planted.mrl").string(), "new").value_or("replaced"),
            "it is a symbolic link owned by another user in a shared folder");
  EXPECT_EQ(ReplaceFileContents((shared / "mine.mrl").string(), "new").value_or("replaced"),
            "\"" + (shared / "planted.mrl").string() +
                "\" is a symbolic link owned by another user in a shared folder");
  EXPECT_EQ(Contents(precious), "root's");
  EXPECT_TRUE(fs::is_symlink(shared / "planted.mrl"));

  // The folder's owner's link, and the user's own, are followed.
  ASSERT_EQ(::lchown(shared.c_str(), 65534, 65534), 0);
  EXPECT_EQ(ReplaceFileContents((shared / "planted.mrl").string(), "new"), std::nullopt);
  EXPECT_EQ(Contents(precious), "new");
  ASSERT_EQ(::lchown(shared.c_str(), 0, 0), 0);
  ASSERT_EQ(::lchown((shared / "planted.mrl").c_str(), 0, 0), 0);
  EXPECT_EQ(ReplaceFileContents((shared / "mine.mrl").string(), "own"), std::nullopt);
  EXPECT_EQ(Contents(precious), "own");
}

// A signal that ends the program while the new file exists: the handler
// removes it (and the lock) and the program still ends by that signal.
TEST_F(ReplaceFile, ASignalDuringASaveLeavesOnlyTheOldFile) {
  for (const bool hardLinked : {false, true}) {
    const fs::path target = dir / "work.mrl";
    std::ofstream(target) << "old";
    if (hardLinked) fs::create_hard_link(target, dir / "other.mrl");
    const pid_t child = ::fork();
    if (child == 0) {
      RemoveTemporaryFilesOnSignals();
      ReplaceFileContents(target.string(), "new", [](const std::string&) {
        ::raise(SIGTERM);
        return std::optional<std::string>();
      });
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "ended by the signal";
    EXPECT_EQ(Contents(target), "old");
    EXPECT_EQ(FilesInDir(), hardLinked ? 2u : 1u) << "no temporary or lock file is left";
    fs::remove(dir / "other.mrl");
  }
}

}  // namespace
}  // namespace morlan
