#include "core/replace_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "core/temporary_files.h"

namespace morlan {
namespace {

std::string Reason(const char* what, int error) {
  return std::string(what) + " (" + std::strerror(error) + ")";
}

// The folder part of a path ("." for a bare name) and its file name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "." + name + suffix, the name cut (at a character) so that the whole
// stays within the longest file name the system takes: a target of 255
// bytes still gets its file beside it.
std::string HiddenName(const std::string& name, const std::string& suffix) {
  constexpr std::size_t kLongestName = 255;
  std::size_t keep = std::min(name.size(), kLongestName - 1 - suffix.size());
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0u) == 0x80u) --keep;
  return "." + name.substr(0, keep) + suffix;
}

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // The result of close(2); 0 when nothing was open.
  int Close() {
    if (fd_ < 0) return 0;
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// Writes all of `bytes` at `offset`; the errno of the failure, or 0.
int WriteAll(int fd, std::string_view bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// The file a chain of symbolic links ends at (the path itself when it is
// none); relative links count from their own folder. A link is followed
// only where the kernel's protection of shared folders would follow it: in
// a sticky folder everyone may write, only a link of the user's own or of
// the folder's owner.
std::optional<std::string> FollowLinks(const std::string& path, std::string& failure) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    struct stat folder {};
    if (::stat(FolderOf(current).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
        (folder.st_mode & S_IWOTH) != 0 && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) {
      failure = (hops == 0 ? std::string("it") : "\"" + current + "\"") +
                " is a symbolic link owned by another user in a shared folder";
      return std::nullopt;
    }
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) {
      failure = Reason("the link cannot be read", errno);
      return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(n));
    current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
  }
  failure = Reason("the link cannot be followed", ELOOP);
  return std::nullopt;
}

// How long a save waits for another one of the same file to end.
constexpr auto kLockWait = std::chrono::seconds(20);

// A flock(2) of `operation` (LOCK_EX, LOCK_SH) on `fd`, waiting at most
// kLockWait; the errno of the failure (EWOULDBLOCK when the wait ran out),
// or 0.
int LockFile(int fd, int operation) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int LockExclusive(int fd) { return LockFile(fd, LOCK_EX); }

// The lock beside a target that every save of it holds from before it
// looks at the old file until the new one is in place, so that saves of
// one file follow each other. The lock file exists only while it is held:
// whoever holds it removes it, and a saver that locked a file already
// removed tries again.
class BesideLock {
 public:
  // Empty on success, else what is wrong.
  std::optional<std::string> Acquire(const std::string& target, bool exists) {
    path_ = FolderOf(target) + "/" + HiddenName(NameOf(target), ".morlan-lock");
    for (;;) {
      removal_ = std::make_unique<TemporaryFile>(path_);
      fd_ = std::make_unique<Fd>(
          ::open(path_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
      if (!fd_->ok()) {
        const int error = errno;
        removal_.reset();
        return Reason(exists ? "no new file can be made beside it" : "the file cannot be created", error);
      }
      struct stat held {};
      if (::fstat(fd_->get(), &held) != 0 || !S_ISREG(held.st_mode)) {
        removal_.reset();
        return Reason("no new file can be made beside it", EEXIST);
      }
      if (const int error = LockExclusive(fd_->get())) {
        removal_.reset();
        if (error == EWOULDBLOCK) return std::string("another save of the file has not ended");
        return Reason("the file cannot be locked", error);
      }
      struct stat named {};
      if (::lstat(path_.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        return std::nullopt;
      // Removed (and perhaps made anew) by the saver before us.
      fd_.reset();
      removal_.reset();
    }
  }
  ~BesideLock() {
    if (!fd_ || !fd_->ok()) return;
    struct stat held {};
    // Only an empty lock file: never a file of the user's that happens to
    // bear the name.
    if (::fstat(fd_->get(), &held) == 0 && held.st_size == 0) ::unlink(path_.c_str());
    fd_.reset();
  }

 private:
  std::string path_;
  std::unique_ptr<Fd> fd_;
  std::unique_ptr<TemporaryFile> removal_;
};

// A new file beside `target`, not yet existing, readable and writable as
// the umask allows, and registered for removal should a signal end the
// program while it exists.
Fd CreateBeside(const std::string& target, std::string& tempPath, std::unique_ptr<TemporaryFile>& removal) {
  std::random_device device;
  std::mt19937 random(device());
  const std::string folder = FolderOf(target);
  const std::string name = NameOf(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    tempPath = folder + "/" + HiddenName(name, ".tmp" + std::to_string(random() % 1000000u));
    // Registered before it exists, so that no moment is left in which a
    // signal would leave it.
    removal = std::make_unique<TemporaryFile>(tempPath);
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return Fd(fd);
    const int error = errno;
    removal.reset();
    if (error != EEXIST) {
      errno = error;
      return Fd(-1);
    }
  }
  return Fd(-1);
}

// All the bytes of the open file.
std::optional<std::string> ReadAll(int fd, int& error) {
  std::string bytes;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return std::nullopt;
    }
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

// Overwrites the open file in place, keeping its inode and so its hard
// links; reads it back, and puts the old bytes back when the new ones
// cannot be written or do not read back.
std::optional<std::string> OverwriteInPlace(int fd, std::string_view bytes) {
  int error = 0;
  const std::optional<std::string> old = ReadAll(fd, error);
  if (!old) return Reason("the file cannot be read", error);
  error = WriteAll(fd, bytes, 0);
  if (error == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  bool same = false;
  if (error == 0) {
    const std::optional<std::string> back = ReadAll(fd, error);
    same = back && *back == bytes;
  }
  if (error != 0 || !same) {
    WriteAll(fd, *old, 0);
    if (::ftruncate(fd, static_cast<off_t>(old->size())) == 0) ::fsync(fd);
    if (error != 0) return Reason("the file cannot be written", error);
    return std::string("the file did not read back as written");
  }
  return std::nullopt;
}

// Gives the new file the old one's owner, group and mode; false when the
// owner or the group could not be kept.
bool TakeOwnerAndMode(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  bool kept = true;
  if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) kept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
  // The mode after the owner, since a change of owner clears set-id bits.
  if (::fchmod(fd, old.st_mode & 07777) != 0) kept = false;
  return kept;
}

void SyncFolder(const std::string& path) {
  Fd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.ok()) ::fsync(folder.get());
}

// Whether the target exists and, when it does, what keeps it from being
// replaced.
std::optional<std::string> Examine(const std::string& target, struct stat& old, bool& exists) {
  exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Reason("the file cannot be examined", errno);
  if (!exists) return std::nullopt;
  if (S_ISDIR(old.st_mode)) return std::string("it is a folder");
  if (!S_ISREG(old.st_mode)) return std::string("it is not a regular file");
  // Made read-only on purpose: kept even from a user who could override
  // it, and named so for its owner too, whom access() refuses alike.
  if ((old.st_mode & 0222) == 0) return std::string("the file is read-only");
  if (::access(target.c_str(), W_OK) != 0) return Reason("the file cannot be written", errno);
  return std::nullopt;
}

}  // namespace

int WaitForSavesOf(int fd) { return LockFile(fd, LOCK_SH); }

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes,
                                               const WrittenFileCheck& check) {
  std::string failure;
  const std::optional<std::string> followed = FollowLinks(path, failure);
  if (!followed) return failure;
  const std::string& target = *followed;

  struct stat old {};
  bool exists = false;
  if (auto why = Examine(target, old, exists)) return why;
  BesideLock lock;
  if (auto why = lock.Acquire(target, exists)) return why;
  // Another save may have made or replaced it while this one waited.
  if (auto why = Examine(target, old, exists)) return why;
  Fd locked;
  if (exists) {
    // The old file itself locked too, for whatever else honours the lock.
    locked = Fd(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!locked.ok()) return Reason("the file cannot be written", errno);
    if (const int error = LockExclusive(locked.get()))
      return error == EWOULDBLOCK ? std::string("another save of the file has not ended")
                                  : Reason("the file cannot be locked", error);
  }

  std::string tempPath;
  std::unique_ptr<TemporaryFile> removal;
  Fd temp = CreateBeside(target, tempPath, removal);
  if (!temp.ok())
    return Reason(exists ? "no new file can be made beside it" : "the file cannot be created", errno);
  const auto discard = [&tempPath](std::string why) {
    ::unlink(tempPath.c_str());
    return std::optional<std::string>(std::move(why));
  };
  // A file whose owner or group the new one cannot take is written in
  // place instead, so that it keeps them.
  const bool inPlace = exists && (old.st_nlink > 1 || !TakeOwnerAndMode(temp.get(), old));
  if (const int error = WriteAll(temp.get(), bytes, 0))
    return discard(Reason("the file cannot be written", error));
  if (::fsync(temp.get()) != 0) return discard(Reason("the file cannot be written", errno));
  if (temp.Close() != 0) return discard(Reason("the file cannot be written", errno));
  if (check) {
    if (auto wrong = check(tempPath)) return discard(std::move(*wrong));
  }

  if (inPlace) {
    ::unlink(tempPath.c_str());
    if (auto wrong = OverwriteInPlace(locked.get(), bytes)) return wrong;
    if (locked.Close() != 0) return Reason("the file cannot be written", errno);
    return std::nullopt;
  }
  if (::rename(tempPath.c_str(), target.c_str()) != 0)
    return discard(Reason("the file cannot be replaced", errno));
  SyncFolder(target);
  return std::nullopt;
}

}  // namespace morlan
