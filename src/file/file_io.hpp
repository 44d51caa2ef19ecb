// Pattern files on disk: the system calls that reading and saving make,
// behind one interface so that a test can fail any one of them and see what
// survives; reading a whole pattern file; and replacing a file's content
// without ever leaving it half written.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

#include <tl/expected.hpp>

namespace qs {

// Each call behaves as the POSIX function of its name: -1 and errno on
// failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  virtual int stat(const char* path, struct stat* st) = 0;
  virtual int lstat(const char* path, struct stat* st) = 0;
  virtual int access(const char* path, int mode) = 0;
  virtual ssize_t read(int fd, void* buffer, size_t size) = 0;
  virtual ssize_t write(int fd, const void* buffer, size_t size) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fsync(int fd) = 0;
  virtual off_t lseek(int fd, off_t offset, int whence) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  // As Linux's fallocate(2).
  virtual int fallocate(int fd, int mode, off_t offset, off_t length) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int unlink(const char* path) = 0;
};

// The operating system's own calls.
FileSystem& system_files();

// The file layer the file commands use; the system's unless a test puts
// another in place.
struct FileLayer {
  std::atomic<FileSystem*> files{&system_files()};
  FileSystem& get() const { return *files.load(); }
};


struct FileFailure {
  enum class Kind {
    Open,        // the file could not be opened, or created for writing
    NotRegular,  // a directory, a device, a FIFO, a socket: never read
    Refused,     // opened, but refused before reading (too large)
    Input,       // reading or writing failed once it was open
  };
  Kind kind;
  std::string text;  // the system's description of the error, or ours
};

// The largest file read as a pattern: 32 MiB. A pattern of a hundred tracks
// of a hundred samples, each with twenty key frames, is about 4 MiB; reading
// and checking 32 MiB takes a few seconds and a few hundred MiB, which
// bounds what a wrong file can cost.
inline constexpr std::size_t max_pattern_bytes = std::size_t{32} << 20;

// Reads a regular file of at most max_pattern_bytes. The file is opened
// without blocking and checked on the opened descriptor, so a FIFO or a
// device is refused, never waited on.
tl::expected<std::string, FileFailure> read_whole_file(const std::filesystem::path& path,
                                                       FileSystem& files = system_files());

// The size in bytes of the regular file at `path`, or 0 when it is none or cannot be told: a
// hint taken before reading, never a check.
std::uintmax_t file_size(const std::filesystem::path& path, FileSystem& files = system_files());

// Writes `text` to a new file beside `path`, flushes it to the disk and
// renames it over `path`, so the old content stays whole until the new one
// is complete. A symbolic link is followed, its target replaced, unless the
// kernel's rule for protected links forbids it: a link in a world-writable
// sticky folder is followed only when it belongs to the saver or to the
// folder's owner (Open, "Permission denied"). An existing file keeps its
// permissions; a read-only one is not replaced.
//
// When no file can be made beside it (a folder the user may not write to)
// and the file exists, its content is written over in place: the space the
// new text needs is reserved first, the file is cut to the new length only
// once all of it is written and flushed, and a failure before the cut puts
// the old content back (in blocks the file still holds). A flush that fails
// after the cut is answered as a failure, the new content whole in the file.
// A file that cannot also be read back whole is not written over (Open,
// "Permission denied").
tl::expected<void, FileFailure> replace_file(const std::filesystem::path& path, std::string_view text,
                                             FileSystem& files = system_files());

}  // namespace qs
