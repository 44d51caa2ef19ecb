/*
 * Forwards each FileSystem call unchanged to the operating system function of the same name,
 * through one instance that system_files hands out as FileLayer's default.
 */
#include "file/file_system.hpp"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qs {

namespace {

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
  int close(int fd) override { return ::close(fd); }
  // std::rename comes from the C library; on POSIX it returns 0, or -1 with errno set, as the
  // interface promises.
  int rename(const char* from, const char* to) override { return std::rename(from, to); }
  int unlink(const char* path) override { return ::unlink(path); }
};

}  // namespace

FileSystem& system_files() {
  // A function-local static, built on the first call and living until exit, so the pointer
  // FileLayer stores never dangles.
  static SystemFiles files;
  return files;
}

}  // namespace qs
