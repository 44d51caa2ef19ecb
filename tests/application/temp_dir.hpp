// A folder of its own for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace qs::testing {

// TempDir creates a fresh folder for a single test under the system temp directory and deletes it,
// with everything inside, when the object goes out of scope.
class TempDir {
 public:
  // mkdtemp replaces the trailing XXXXXX of the pattern in place and creates the folder. That is
  // why the pattern is kept in a mutable std::string rather than a literal.
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qs-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // The error_code overload keeps the destructor from throwing when the folder or its contents
  // cannot be removed.
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  std::filesystem::path write(const std::string& name, std::string_view text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return path_ / name;
  }
  // The trunc flag replaces the whole contents of an existing file, so a shorter text leaves no
  // tail of the old one.
  static void write_over(const std::filesystem::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
};

}  // namespace qs::testing
