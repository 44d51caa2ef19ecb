// Whether the vest can be opened: root, or a udev rule naming its vendor.
#include "application/usb_access.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace qs {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// A rule that names the vendor in lower case. It is shared by every case that expects the rule to
// be found.
constexpr const char* kVestRule =
    "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"34a8\", ATTRS{idProduct}==\"0110\", TAG+=\"uaccess\"\n";

// Each case gets a fresh folder holding at most one file. The non-root answer depends on that
// file's name and contents, but the root answer must be true in every case, even with an empty
// folder.
TEST(UsbAccess, AnswersFromTheRulesFolders) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;
    bool usable;
  } cases[] = {
      {"the vest's rule", "70-vest.rules", kVestRule, true},
      {"upper-case vendor", "70-vest.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"34A8\", MODE=\"0666\"\n", true},
      {"no rules at all", nullptr, nullptr, false},
      {"another vendor's rule", "70-other.rules", "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"046d\", TAG+=\"uaccess\"\n",
       false},
      {"the rule commented out", "70-vest.rules", "# SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"34a8\"\n", false},
      {"not a rules file", "70-vest.rules.disabled", kVestRule, false},
  };
  for (const auto& c : cases) {
    TempDir rules;
    if (c.file) rules.write(c.file, c.text);
    EXPECT_EQ(usb_usable(false, {rules.path()}), c.usable) << c.name;
    EXPECT_TRUE(usb_usable(true, {rules.path()})) << c.name << ", as root";
  }
}

// The first listed folder does not exist. It must be skipped rather than end the search, so the
// rule in the third folder is still found.
TEST(UsbAccess, FindsTheRuleInAnyFolderAndSkipsMissingOnes) {
  TempDir first, second;
  second.write("70-vest.rules", kVestRule);
  EXPECT_TRUE(vest_rule_installed({first / "missing", first.path(), second.path()}));
  EXPECT_FALSE(vest_rule_installed({first / "missing", first.path()}));
}

// A file in an earlier folder, here a symlink to /dev/null, hides a same-named rule in a later
// one. Reversing the order lets lib's real rule come first.
TEST(UsbAccess, ARuleMaskedByAnEarlierFolderCountsAsAbsent) {
  TempDir etc, lib;
  lib.write("70-vest.rules", kVestRule);
  fs::create_symlink("/dev/null", etc / "70-vest.rules");
  EXPECT_FALSE(vest_rule_installed({etc.path(), lib.path()}));
  EXPECT_TRUE(vest_rule_installed({lib.path(), etc.path()}));
}

// Vector equality also checks the order, and that order decides which folder masks which.
TEST(UsbAccess, TheSystemFoldersAreUdevs) {
  auto folders = udev_rules_folders();
  std::vector<fs::path> expected{"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d",
                                 "/lib/udev/rules.d"};
  EXPECT_EQ(folders, expected);
}

}  // namespace
}  // namespace qs
