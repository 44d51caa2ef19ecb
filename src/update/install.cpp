/*
 * Replaces the running program with the one in a package. The new program is written into a fresh
 * hidden folder beside the old one and given the old file's permission bits. It is then flushed
 * and renamed over the old path, so the old program stays in place unless the rename succeeds. The
 * temporary folder is removed on every path once it has been made.
 */
#include "update/install.hpp"

#include "update/package.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace qs::update {

namespace fs = std::filesystem;

namespace {

Result<void> write_all(int fd, std::span<const char> bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked, so the span advances by what was written. EINTR
    // retries, and a zero or error result fails.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return unexpected(std::string("cannot write the new program"));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> sync_folder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return unexpected(std::string("cannot open the program's folder"));
  int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) return unexpected(std::string("cannot flush the program's folder"));
  return {};
}

// Writes the package's program to `file`, a new file, with `mode`.
Result<void> write_program(std::span<const std::uint8_t> package, const fs::path& file, mode_t mode,
                           std::size_t max_bytes) {
  // O_EXCL refuses an existing file, and 0700 keeps the file private until fchmod sets the final
  // mode once every byte is written.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) return unexpected(std::string("cannot create the new program"));
  auto written = read_program(package, max_bytes, [fd](std::span<const char> bytes) { return write_all(fd, bytes); });
  // The mode is set and the data flushed only after a full write; a close error is reported only
  // when nothing earlier failed.
  if (written && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0))
    written = unexpected(std::string("cannot flush the new program"));
  if (::close(fd) != 0 && written) written = unexpected(std::string("cannot close the new program"));
  return written;
}

}  // namespace

bool can_replace(const fs::path& program, const fs::path& packaged_folder) {
  if (program.empty()) return false;
  std::error_code error;
  // A program whose folder is the packaged folder is left to the package manager; an error while
  // comparing the two yields false and does not block.
  if (!packaged_folder.empty() && fs::equivalent(program.parent_path(), packaged_folder, error)) return false;
  // Replacing needs write access to the folder rather than the file, since the new file is created
  // in that folder and renamed.
  return ::access(program.parent_path().c_str(), W_OK) == 0;
}

Result<void> install_package(std::span<const std::uint8_t> package, const fs::path& program,
                             std::size_t max_program_bytes) {
  struct stat old {};
  // lstat does not follow links, so a symbolic link at the program's path is refused rather than
  // replaced through.
  if (::lstat(program.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
    return unexpected(std::string("the installed program is not a file"));
  fs::path folder = program.parent_path();
  // For /opt/qs/app the pattern is /opt/qs/.app.update-XXXXXX, and mkdtemp fills in the X's in
  // place. Staying in the same folder keeps the rename on one filesystem, where it is atomic.
  std::string pattern = (folder / ("." + program.filename().string() + ".update-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return unexpected(std::string("cannot make a temporary folder"));
  fs::path temporary(pattern);
  fs::path staged = temporary / program.filename();

  // Only the permission bits are copied, so an old mode of 0755 gives the new program 0755.
  auto done = write_program(package, staged, old.st_mode & 0777, max_program_bytes);
  if (done && ::rename(staged.c_str(), program.c_str()) != 0)
    done = unexpected(std::string("cannot replace the installed program"));
  // The program is replaced once the rename is done; flushing the folder
  // only makes that last through a power cut.
  if (done) (void)sync_folder(folder);
  std::error_code ignored;
  fs::remove_all(temporary, ignored);
  return done;
}

}  // namespace qs::update
