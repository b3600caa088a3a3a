#include "core/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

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

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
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
// none); relative links count from their own folder.
std::optional<std::string> FollowLinks(const std::string& path, std::string& failure) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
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

// A new file beside `target`, not yet existing, readable and writable as
// the umask allows.
Fd CreateBeside(const std::string& target, std::string& tempPath) {
  std::random_device device;
  std::mt19937 random(device());
  const std::string folder = FolderOf(target);
  const std::size_t slash = target.find_last_of('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 16; ++attempt) {
    tempPath = folder + "/." + name + ".tmp" + std::to_string(random() % 1000000u);
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return Fd(fd);
  }
  return Fd(-1);
}

// Overwrites the file in place, keeping its inode and so its hard links;
// puts the old bytes back when the new ones cannot be written.
std::optional<std::string> OverwriteInPlace(const std::string& target, std::string_view bytes) {
  Fd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd.ok()) return Reason("the file cannot be written", errno);
  std::string old;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd.get(), buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Reason("the file cannot be read", errno);
    if (n == 0) break;
    old.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  int error = WriteAll(fd.get(), bytes, 0);
  if (error == 0 && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error != 0) {
    // The old bytes fit where they were: nothing was truncated yet.
    WriteAll(fd.get(), old, 0);
    if (::ftruncate(fd.get(), static_cast<off_t>(old.size())) == 0) ::fsync(fd.get());
    return Reason("the file cannot be written", error);
  }
  if (fd.Close() != 0) return Reason("the file cannot be written", errno);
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

}  // namespace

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
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Reason("the file cannot be examined", errno);
  if (exists) {
    if (S_ISDIR(old.st_mode)) return std::string("it is a folder");
    if (!S_ISREG(old.st_mode)) return std::string("it is not a regular file");
    if (::access(target.c_str(), W_OK) != 0) return Reason("the file cannot be written", errno);
    // Made read-only on purpose: kept even from a user who could override it.
    if ((old.st_mode & 0222) == 0) return std::string("the file is read-only");
  }

  std::string tempPath;
  Fd temp = CreateBeside(target, tempPath);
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
    return OverwriteInPlace(target, bytes);
  }
  if (::rename(tempPath.c_str(), target.c_str()) != 0)
    return discard(Reason("the file cannot be replaced", errno));
  SyncFolder(target);
  return std::nullopt;
}

}  // namespace morlan
