#include "fixtures.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace qs::test {

namespace fs = std::filesystem;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The original base64 variant pads to groups of four. For "abc", sodium_base64_encoded_len gives
// 5, and 4 characters remain after the resize.
std::string base64(const std::string& text) {
  std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

// mkdtemp creates the folder and replaces the six X characters in the pattern in place. The
// changed pattern becomes the path.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "qs-update-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

// Removal errors are ignored rather than thrown from a destructor.
TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// The names are sorted so tests can compare them with a fixed vector whatever order the directory
// yields.
std::vector<std::string> TempDir::names() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Input comes from /dev/null, so no command can wait on the terminal, and output is discarded. Any
// non-zero status throws with the command.
void run(const std::string& command) {
  if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("failed: " + command);
}

}  // namespace

// -W makes a key without a password. The whole public key file, comment line included, is
// base64-encoded into public_key_.
TestKey::TestKey() {
  auto dir = dir_.path().string();
  run("minisign -G -W -p '" + dir + "/key.pub' -s '" + dir + "/key.sec'");
  public_key_ = base64(read_file(dir_.path() / "key.pub"));
}

// The data is written into the key's folder and signed there, so each call overwrites the previous
// data and signature. legacy adds -l, trusted is passed with -t, and the whole .minisig text is
// returned.
std::string TestKey::sign(const Bytes& data, bool legacy, const std::string& trusted) const {
  auto dir = dir_.path().string();
  std::ofstream(dir_.path() / "data", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
  run(std::string("minisign -S") + (legacy ? " -l" : "") + " -s '" + dir + "/key.sec' -m '" + dir + "/data' -x '" +
      dir + "/data.minisig' -t '" + trusted + "'");
  return read_file(dir_.path() / "data.minisig");
}

// The buffer is sized ahead of time at 64 KiB, plus twice each entry's content and 1 KiB per
// entry. One 11-byte entry gives 65536 + 22 + 1024 = 66582 bytes; libarchive writes into the
// buffer, reports used, and the buffer is cut to that size.
Bytes make_package(const std::vector<Entry>& entries) {
  std::size_t room = 64 * 1024;
  for (const auto& e : entries) room += e.content.size() * 2 + 1024;
  Bytes out(room);
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    switch (e.type) {
      case Entry::Type::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0755);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        break;
      case Entry::Type::Folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, 0755);
        break;
      case Entry::Type::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
    }
    archive_write_header(a, entry);
    // Only regular files carry data. Folders and links are header only, with a link's target taken
    // from content.
    if (e.type == Entry::Type::File) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

FakeService::FakeService() {
  // Records the path and Accept header, then replies with the set status. A body is sent only when
  // one is set, so a 204 goes out empty.
  server_.Get(R"(/studio/get_version/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    seen_.push_back({req.path, req.get_header_value("Accept")});
    res.status = status_;
    if (!body_.empty()) res.set_content(body_, "application/json");
  });
  server_.Get("/package.tar.gz", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    seen_.push_back({req.path, req.get_header_value("Accept")});
    if (!stall_) {
      res.set_content(std::string(package_.begin(), package_.end()), "application/gzip");
      return;
    }
    res.set_chunked_content_provider("application/gzip", [this](std::size_t offset, httplib::DataSink& sink) {
      // The first call, at offset 0, sends one byte so the client sees the download begin. The
      // next call waits for release and then returns false, ending the response.
      if (offset == 0) return sink.write("x", 1);
      while (!released_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return false;
    });
  });
  // Binding first fixes port_ before listening starts. The constructor then waits until the server
  // runs, so a test's first request finds it listening.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService() { stop(); }

void FakeService::stop() {
  // release must come first: a stalled content provider loops until released, and the listening
  // thread could not be joined before that.
  release();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void FakeService::answer(int status, std::string body) {
  std::lock_guard lock(mutex_);
  status_ = status;
  body_ = std::move(body);
}

void FakeService::serve_package(Bytes package) {
  std::lock_guard lock(mutex_);
  package_ = std::move(package);
}

void FakeService::stall_package() {
  std::lock_guard lock(mutex_);
  stall_ = true;
}

void FakeService::release() { released_.store(true); }

std::vector<FakeService::Seen> FakeService::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

bool FakeService::package_requested() const {
  // Searches a copy from requests, so the lock is not held during the search.
  auto seen = requests();
  return std::any_of(seen.begin(), seen.end(), [](const Seen& s) { return s.path == "/package.tar.gz"; });
}

}  // namespace qs::test
