/*
 * Fills a Config from the build's settings and the running system; the limits and loopback_http
 * keep their defaults from config.hpp.
 */
#include "update/config.hpp"

#include "qs/settings.hpp"

#include <system_error>

namespace qs::update {

namespace {

// Chosen at compile time from the compiler's architecture macros; any architecture not listed
// gives "unknown".
constexpr const char* this_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__arm__)
  return "armv7";
#elif defined(__i386__)
  return "i686";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
  return "unknown";
#endif
}

// The running executable; empty when the system does not say, and then
// nothing can be installed.
std::filesystem::path this_program() {
  std::error_code error;
  // On Linux /proc/self/exe links to the running executable; any error yields an empty path, which
  // can_replace refuses.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace

Config product_config() {
  Config config;
  config.origin = std::string(settings::update_origin);
  config.public_key = std::string(settings::update_pubkey);
  config.product_name = std::string(settings::product_name);
  config.current_version = std::string(settings::version);
  config.arch = this_arch();
  config.target = "linux";
  config.program = this_program();
  config.packaged_folder = "/usr/bin";
  return config;
}

}  // namespace qs::update
