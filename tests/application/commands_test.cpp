// The application's own commands.
#include "harness.hpp"

#include "application/usb_access.hpp"
#include "qs/settings.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace qs {
namespace {

using testing::Harness;

// The answer must match usb_usable for this process's effective user and the udev rule folders, on
// every one of several calls.
TEST(ApplicationCommands, CanUseUsbAnswersWhatTheSystemAllowsEveryTime) {
  Harness h;
  bool usable = usb_usable(::geteuid() == 0, udev_rules_folders());
  for (int i = 0; i < 3; ++i) {
    auto r = h.invoke("can_use_usb");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, usable);
  }
}

TEST(ApplicationCommands, RedirectSupportOpensThePageEachTimeAndAnswersNullAtOnce) {
  Harness h;
  for (int i = 0; i < 2; ++i) {
    auto r = h.invoke("redirect_support");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.value, nullptr);
  }
  // Both answers came back before the opens are awaited, and each call must still produce its own
  // open_uri record.
  auto opened = h.wait_for("system", 2);
  ASSERT_EQ(opened.size(), 2u);
  for (const auto& o : opened) {
    EXPECT_EQ(o.name, "open_uri");
    EXPECT_EQ(o.value, std::string(settings::support_origin) + "/support");
  }
}

TEST(ApplicationCommands, RefusesOtherNames) {
  Harness h;
  // Names must match exactly: a trailing blank or a capital letter is refused, and the error
  // repeats the name as given.
  EXPECT_EQ(h.invoke("can_use_usb ").value, "command can_use_usb  not found");
  EXPECT_EQ(h.invoke("Redirect_support").value, "command Redirect_support not found");
}

}  // namespace
}  // namespace qs
