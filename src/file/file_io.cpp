#include "file/file_io.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

tl::unexpected<FileFailure> failure(FileFailure::Kind kind, int error) {
  return tl::unexpected(FileFailure{kind, std::strerror(error)});
}

// Closes on every way out.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  std::string base = target.filename().string().substr(0, 128);  // room for the rest within a name's limit
  auto name = "." + base + "." + std::to_string(::getpid()) + "." +
              std::to_string(counter.fetch_add(1)) + ".tmp";
  return target.parent_path() / name;
}

}  // namespace

tl::expected<std::string, FileFailure> read_whole_file(const std::filesystem::path& path) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return failure(FileFailure::Kind::Open, errno);
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(FileFailure::Kind::Input, errno);
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

tl::expected<void, FileFailure> replace_file(const std::filesystem::path& path, std::string_view text) {
  std::error_code ec;
  std::filesystem::path target = std::filesystem::is_symlink(path, ec) ? std::filesystem::canonical(path, ec) : path;
  if (ec) return failure(FileFailure::Kind::Open, ec.value());

  struct stat existing {};
  bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && (S_ISDIR(existing.st_mode) || ::access(target.c_str(), W_OK) != 0))
    return failure(FileFailure::Kind::Open, S_ISDIR(existing.st_mode) ? EISDIR : EACCES);

  std::filesystem::path temporary = temporary_beside(target);
  Descriptor file{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
  if (file.fd < 0) return failure(FileFailure::Kind::Open, errno);
  if (exists) (void)::fchmod(file.fd, existing.st_mode & 07777);

  int error = 0;
  if (!write_all(file.fd, text) || ::fsync(file.fd) != 0) error = errno;
  if (::close(file.release()) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return failure(FileFailure::Kind::Input, error);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    return failure(FileFailure::Kind::Open, error);
  }
  return {};
}

}  // namespace qs
