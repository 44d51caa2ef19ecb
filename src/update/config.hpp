// What one update check works with: the service, the key, the running
// program and the limits of what it accepts.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace qs::update {

struct Config {
  std::string origin;      // the update service, "https://host[:port]"
  std::string public_key;  // base64 of the minisign public-key file; empty: no check at all
  std::string product_name;
  std::string current_version;
  std::string arch;    // "x86_64", "aarch64", …
  std::string target;  // "linux"
  std::filesystem::path program;  // the installed program the package replaces
  // Where the Debian package installs the program: a program there belongs
  // to the package manager, which alone updates it. Empty: nowhere.
  std::filesystem::path packaged_folder;
  bool loopback_http = false;     // tests' local service only (allowed_address())
  std::size_t max_answer_bytes = std::size_t{1} << 20;
  std::size_t max_package_bytes = std::size_t{512} << 20;
  std::size_t max_program_bytes = std::size_t{1} << 30;
  std::chrono::seconds answer_timeout{30};
};

// The build's settings and this running program.
Config product_config();

}  // namespace qs::update
