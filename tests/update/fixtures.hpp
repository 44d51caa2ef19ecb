// What the update tests build for themselves: a temporary folder, a minisign
// key made with the minisign tool, gzip-compressed tar packages, and a fake
// update service on 127.0.0.1.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {

using Bytes = std::vector<std::uint8_t>;
Bytes bytes_of(const std::string& text);
std::string read_file(const std::filesystem::path& file);
std::string base64(const std::string& text);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::vector<std::string> names() const;  // what the folder holds, sorted

 private:
  std::filesystem::path path_;
};

// A key pair without a password, made with `minisign -G -W`.
class TestKey {
 public:
  TestKey();
  // The public key as the setting holds it: base64 of its two-line file.
  const std::string& public_key() const { return public_key_; }
  // The text of a signature file over `data` (`legacy`: not prehashed), its
  // trusted comment `trusted` (by default, that of the version the tests offer).
  std::string sign(const Bytes& data, bool legacy = false, const std::string& trusted = "version:1.3.0") const;

 private:
  TempDir dir_;
  std::string public_key_;
};

struct Entry {
  enum class Type { File, Folder, Symlink };
  std::string name;
  std::string content;  // a file's bytes, a link's target
  Type type = Type::File;
};
Bytes make_package(const std::vector<Entry>& entries);

// The update service: the endpoint answers what it is set to, the package
// is served at /package.tar.gz. Requests are recorded.
class FakeService {
 public:
  FakeService();
  ~FakeService();
  void stop();

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string package_url() const { return origin() + "/package.tar.gz"; }

  void answer(int status, std::string body);
  void serve_package(Bytes package);
  // The package's answer sends a first byte and then holds on until
  // released (or the service stops).
  void stall_package();
  void release();

  struct Seen {
    std::string path;
    std::string accept;
  };
  std::vector<Seen> requests() const;
  bool package_requested() const;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;  // guards the members below
  int status_ = 204;
  std::string body_;
  Bytes package_;
  bool stall_ = false;
  std::atomic<bool> released_{false};
  std::vector<Seen> seen_;
};

}  // namespace qs::test
