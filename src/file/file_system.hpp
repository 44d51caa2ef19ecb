// The system calls that reading and saving pattern files make, behind one
// interface, so that a test can fail any one of them and see what survives.
#pragma once

#include <atomic>
#include <sys/stat.h>
#include <sys/types.h>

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

}  // namespace qs
