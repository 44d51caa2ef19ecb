// File layers for tests: one that fails the Nth call, one that passes every
// call to the system but lets a test change what it sees.
#pragma once

#include "file/file_io.hpp"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>

namespace qs::testing {

// Passes every call to the system's layer; `before` runs first and may
// answer the call itself (returning true, errno set).
class HookedFiles : public FileSystem {
 public:
  // The call's name and its path ("" for calls on a descriptor); true to fail it with EIO.
  std::function<bool(const std::string& call, const std::string& path)> fail_call = [](auto&, auto&) { return false; };
  // Adjusts what lstat answers, after the system answered.
  std::function<void(const std::string& path, struct stat* st)> after_lstat = [](auto&, auto*) {};

  int open(const char* path, int flags, mode_t mode) override {
    return fails("open", path) ? -1 : system_files().open(path, flags, mode);
  }
  int fstat(int fd, struct stat* st) override { return fails("fstat", "") ? -1 : system_files().fstat(fd, st); }
  int stat(const char* path, struct stat* st) override { return fails("stat", path) ? -1 : system_files().stat(path, st); }
  int lstat(const char* path, struct stat* st) override {
    if (fails("lstat", path)) return -1;
    int r = system_files().lstat(path, st);
    if (r == 0) after_lstat(path, st);
    return r;
  }
  int access(const char* path, int mode) override { return fails("access", path) ? -1 : system_files().access(path, mode); }
  ssize_t read(int fd, void* buffer, size_t size) override {
    return fails("read", "") ? -1 : system_files().read(fd, buffer, size);
  }
  ssize_t write(int fd, const void* buffer, size_t size) override {
    return fails("write", "") ? -1 : system_files().write(fd, buffer, size);
  }
  int fchmod(int fd, mode_t mode) override { return fails("fchmod", "") ? -1 : system_files().fchmod(fd, mode); }
  int fsync(int fd) override { return fails("fsync", "") ? -1 : system_files().fsync(fd); }
  off_t lseek(int fd, off_t offset, int whence) override {
    return fails("lseek", "") ? -1 : system_files().lseek(fd, offset, whence);
  }
  int ftruncate(int fd, off_t length) override { return fails("ftruncate", "") ? -1 : system_files().ftruncate(fd, length); }
  int fallocate(int fd, int mode, off_t offset, off_t length) override {
    return fails("fallocate", "") ? -1 : system_files().fallocate(fd, mode, offset, length);
  }
  int close(int fd) override {
    // The descriptor is closed whatever the answer, as Linux does.
    bool fail = fails("close", "");
    int r = system_files().close(fd);
    return fail ? -1 : r;
  }
  int rename(const char* from, const char* to) override {
    return fails("rename", to) ? -1 : system_files().rename(from, to);
  }
  // Removing the temporary file is the clean-up of a failure: never failed.
  int unlink(const char* path) override { return system_files().unlink(path); }

 private:
  bool fails(const char* call, const std::string& path) {
    if (!fail_call(call, path)) return false;
    errno = EIO;
    return true;
  }
};

// Fails the call numbered `fail_at` (1 for the first) with EIO, and counts
// the calls made.
class NthCallFails : public HookedFiles {
 public:
  explicit NthCallFails(int fail_at) {
    fail_call = [this, fail_at](const std::string& call, const std::string&) {
      calls.push_back(call);
      return static_cast<int>(calls.size()) == fail_at;
    };
  }
  std::vector<std::string> calls;
};

// A folder where no new file can be made, as one the saver may not write to:
// every open that would create a file fails with EACCES (uncounted), and the
// Nth of the other calls fails with EIO.
class NoNewFiles : public NthCallFails {
 public:
  explicit NoNewFiles(int fail_at = 0) : NthCallFails(fail_at) {}
  int open(const char* path, int flags, mode_t mode) override {
    if (flags & O_CREAT) {
      errno = EACCES;
      return -1;
    }
    return NthCallFails::open(path, flags, mode);
  }
};

}  // namespace qs::testing
