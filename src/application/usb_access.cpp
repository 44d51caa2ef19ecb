/*
 * Decides whether the vest's USB devices can be used. Running as root is enough; otherwise a udev
 * rules file must name the vest's vendor. As udev does, one file name found in several folders
 * counts only once: the earliest folder in the list wins. Each chosen file is then scanned line by
 * line.
 */
#include "application/usb_access.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace qs {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A rule line (not a comment) that matches on the vest's vendor identifier.
bool names_vest_vendor(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    auto first = line.find_first_not_of(" \t");
    // Blank lines and lines starting with # are skipped.
    if (first == std::string::npos || line[first] == '#') continue;
    std::string text = lower(line);
    // Both words may appear anywhere on the line, matched without regard to case.
    if (text.find("idvendor") != std::string::npos && text.find("34a8") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::vector<fs::path> udev_rules_folders() {
  return {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
}

bool vest_rule_installed(const std::vector<fs::path>& folders) {
  std::map<std::string, fs::path> files;  // name → the file udev reads under it
  for (const auto& folder : folders) {
    std::error_code error;
    // With an error code, a folder that is missing or unreadable yields no entries instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.path().extension() != ".rules") continue;
      // try_emplace keeps the first file of a given name, so /etc hides a same-named file in
      // /usr/lib.
      files.try_emplace(entry.path().filename().string(), entry.path());
    }
  }
  return std::any_of(files.begin(), files.end(), [](const auto& named) { return names_vest_vendor(named.second); });
}

// As root the folders are never read.
bool usb_usable(bool root, const std::vector<fs::path>& folders) { return root || vest_rule_installed(folders); }

}  // namespace qs
