// Whether this user can open the vest's USB (hidraw) device nodes.
//
// hidraw nodes belong to root unless a udev rule grants access to them; the
// package installs such a rule, and scripts/install-deps does on development
// machines. Without one, only root can open the vest.
#pragma once

#include <filesystem>
#include <vector>

namespace qs {

// udev's rules folders, highest priority first.
std::vector<std::filesystem::path> udev_rules_folders();

// True when a "*.rules" file in `folders` has a rule naming the vest's vendor
// identifier (34a8). A file hides files of the same name in later folders, as
// udev reads them, so a rule masked in /etc (a link to /dev/null) counts as
// absent.
bool vest_rule_installed(const std::vector<std::filesystem::path>& folders);

// True for root, or when a vest rule is installed in `folders`.
bool usb_usable(bool root, const std::vector<std::filesystem::path>& folders);

}  // namespace qs
