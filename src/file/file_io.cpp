#include "file/file_io.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qs {

namespace {

namespace fs = std::filesystem;

class SystemFiles final : public FileSystem {
 public:
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  int fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
  int stat(const char* path, struct stat* st) override { return ::stat(path, st); }
  int lstat(const char* path, struct stat* st) override { return ::lstat(path, st); }
  int access(const char* path, int mode) override { return ::access(path, mode); }
  ssize_t read(int fd, void* buffer, size_t size) override { return ::read(fd, buffer, size); }
  ssize_t write(int fd, const void* buffer, size_t size) override { return ::write(fd, buffer, size); }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int fsync(int fd) override { return ::fsync(fd); }
  off_t lseek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int fallocate(int fd, int mode, off_t offset, off_t length) override { return ::fallocate(fd, mode, offset, length); }
  int close(int fd) override { return ::close(fd); }
  int rename(const char* from, const char* to) override { return std::rename(from, to); }
  int unlink(const char* path) override { return ::unlink(path); }
};

tl::unexpected<FileFailure> failure(FileFailure::Kind kind, int error) {
  return tl::unexpected(FileFailure{kind, std::strerror(error)});
}

// Closes on every way out.
struct Descriptor {
  FileSystem& files;
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) files.close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

bool write_all(FileSystem& files, int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = files.write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

fs::path temporary_beside(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  std::string base = target.filename().string().substr(0, 128);  // room for the rest within a name's limit
  auto name = "." + base + "." + std::to_string(::getpid()) + "." +
              std::to_string(counter.fetch_add(1)) + ".tmp";
  return target.parent_path() / name;
}

tl::unexpected<FileFailure> too_large() {
  return tl::unexpected(FileFailure{FileFailure::Kind::Refused,
                                    "The file is larger than " + std::to_string(max_pattern_bytes >> 20) +
                                        " MiB, more than any pattern holds"});
}

// The kernel's rule for protected links (fs.protected_symlinks): in a
// world-writable sticky folder, only links of the follower or of the
// folder's owner are followed.
bool may_follow(FileSystem& files, const fs::path& link_path, const struct stat& link) {
  fs::path folder = link_path.parent_path();
  if (folder.empty()) folder = ".";
  struct stat dir {};
  if (files.stat(folder.c_str(), &dir) != 0) return false;
  bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// The file a save replaces: `path`, or where its links lead.
tl::expected<fs::path, FileFailure> save_target(FileSystem& files, fs::path target) {
  for (int hops = 0;; ++hops) {
    struct stat link {};
    if (files.lstat(target.c_str(), &link) != 0) {
      if (errno == ENOENT) return target;
      return failure(FileFailure::Kind::Open, errno);
    }
    if (!S_ISLNK(link.st_mode)) return target;
    if (hops == 40) return failure(FileFailure::Kind::Open, ELOOP);
    if (!may_follow(files, target, link)) return failure(FileFailure::Kind::Open, EACCES);
    std::error_code ec;
    fs::path destination = fs::read_symlink(target, ec);
    if (ec) return failure(FileFailure::Kind::Open, ec.value());
    target = destination.is_absolute() ? destination : target.parent_path() / destination;
  }
}

// The whole content of the open file `fd`, read from its start, if it is a
// regular file of at most max_pattern_bytes.
tl::expected<std::string, FileFailure> read_back(FileSystem& files, int fd) {
  struct stat st {};
  if (files.fstat(fd, &st) != 0) return failure(FileFailure::Kind::Input, errno);
  if (!S_ISREG(st.st_mode)) return failure(FileFailure::Kind::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if (static_cast<std::uintmax_t>(st.st_size) > max_pattern_bytes) return too_large();
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[8192];
  for (;;) {
    ssize_t n = files.read(fd, buffer, sizeof buffer);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(FileFailure::Kind::Input, errno);
    }
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > max_pattern_bytes) return too_large();  // it grew while being read
  }
}

// `text` from the file's start, the file cut to its length, flushed; false
// with errno at the first call that fails.
bool write_over(FileSystem& files, int fd, std::string_view text) {
  return files.lseek(fd, 0, SEEK_SET) == 0 && write_all(files, fd, text) &&
         files.ftruncate(fd, static_cast<off_t>(text.size())) == 0 && files.fsync(fd) == 0;
}

// The file's content replaced where it lies, for a folder where no file can
// be made beside it. Nothing is written until the old content is held and the
// new content's space is reserved. The new content is written and flushed
// before the file is cut to its length: until the cut the file keeps every
// block the old content needs, so that a failure up to it puts the old
// content back without asking the disk for room. Once cut, the file holds the
// new content whole, and a flush that fails then is answered as a failure.
tl::expected<void, FileFailure> write_in_place(FileSystem& files, const fs::path& target, std::string_view text,
                                               int refusal) {
  Descriptor file{files, files.open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0)};
  if (file.fd < 0) return failure(FileFailure::Kind::Open, refusal);
  // Without the old content there is nothing to put back: the file is not touched.
  auto old = read_back(files, file.fd);
  if (!old) return failure(FileFailure::Kind::Open, refusal);
  if (text.size() > old->size() &&
      files.fallocate(file.fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
      errno != EOPNOTSUPP)
    return failure(FileFailure::Kind::Input, errno);

  if (files.lseek(file.fd, 0, SEEK_SET) != 0 || !write_all(files, file.fd, text) || files.fsync(file.fd) != 0 ||
      (text.size() < old->size() && files.ftruncate(file.fd, static_cast<off_t>(text.size())) != 0)) {
    int error = errno;
    write_over(files, file.fd, *old);
    return failure(FileFailure::Kind::Input, error);
  }
  if (text.size() < old->size() && files.fsync(file.fd) != 0) return failure(FileFailure::Kind::Input, errno);
  // Written and flushed: what close answers cannot take that back, nor could the old content
  // be put back once the file is closed.
  files.close(file.release());
  return {};
}

}  // namespace

FileSystem& system_files() {
  static SystemFiles files;
  return files;
}

tl::expected<std::string, FileFailure> read_whole_file(const fs::path& path, FileSystem& files) {
  Descriptor file{files, files.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0)};
  if (file.fd < 0) return failure(FileFailure::Kind::Open, errno);
  return read_back(files, file.fd);
}

std::uintmax_t file_size(const fs::path& path, FileSystem& files) {
  struct stat st {};
  if (files.stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  return static_cast<std::uintmax_t>(st.st_size);
}

tl::expected<void, FileFailure> replace_file(const fs::path& path, std::string_view text, FileSystem& files) {
  auto resolved = save_target(files, path);
  if (!resolved) return tl::unexpected(resolved.error());
  const fs::path& target = *resolved;

  struct stat existing {};
  bool exists = files.stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return failure(FileFailure::Kind::Open, errno);
  if (exists && S_ISDIR(existing.st_mode)) return failure(FileFailure::Kind::Open, EISDIR);
  if (exists && files.access(target.c_str(), W_OK) != 0) return failure(FileFailure::Kind::Open, errno);

  fs::path temporary = temporary_beside(target);
  Descriptor file{files, files.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
  if (file.fd < 0) {
    int refusal = errno;
    if (exists && (refusal == EACCES || refusal == EPERM)) return write_in_place(files, target, text, refusal);
    return failure(FileFailure::Kind::Open, refusal);
  }

  int error = 0;
  if ((exists && files.fchmod(file.fd, existing.st_mode & 07777) != 0) || !write_all(files, file.fd, text) ||
      files.fsync(file.fd) != 0)
    error = errno;
  if (files.close(file.release()) != 0 && error == 0) error = errno;
  if (error != 0) {
    files.unlink(temporary.c_str());
    return failure(FileFailure::Kind::Input, error);
  }
  if (files.rename(temporary.c_str(), target.c_str()) != 0) {
    error = errno;
    files.unlink(temporary.c_str());
    return failure(FileFailure::Kind::Open, error);
  }
  return {};
}

}  // namespace qs
