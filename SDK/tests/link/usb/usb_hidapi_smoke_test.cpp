// The USB link on the system's hidapi with no vest plugged in: the link's
// failures and texts, as a program sees them on a machine without a vest.
#include <gtest/gtest.h>

#include "core/log.hpp"
#include "link/usb/hid_messenger.hpp"
#include "protocol/frames.hpp"

namespace {

using orv::MessengerHIDStandalone;

class RealHidapi : public ::testing::Test {
 protected:
  // Level 7 so the trace, info and error lines checked below are written; TearDown sets it back to
  // 0.
  void SetUp() override { orv::setLogThreshold(7); }
  void TearDown() override { orv::setLogThreshold(0); }
};

TEST_F(RealHidapi, ScanFindsNothing) {
  MessengerHIDStandalone link;
  std::vector<orv_device_info_t> devices;
  std::map<std::uint32_t, std::string> paths;
  std::vector<std::string> texts;
  // With no vest, scan still returns 0: an empty list is not a failure.
  EXPECT_EQ(link.scan(devices, paths, texts), 0);
  EXPECT_TRUE(devices.empty());
  EXPECT_TRUE(paths.empty());
  EXPECT_TRUE(texts.empty());
}

TEST_F(RealHidapi, ConnectFailsWithTheLinksTexts) {
  MessengerHIDStandalone link;
  testing::internal::CaptureStderr();
  EXPECT_EQ(link.connect(0, ""), ORV_ERROR_DEVICE_NOT_REACHABLE);
  // A path that does not exist logs the stale-list line, then fails the same way as the search for
  // any device.
  EXPECT_EQ(link.connect(1234, "/dev/no-such-hidraw"), ORV_ERROR_DEVICE_NOT_REACHABLE);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[T | HIDStandalone] Start USB connection routine."), std::string::npos) << log;
  EXPECT_NE(log.find("[E | HIDStandalone] Could not find the requested Orvantis device through USB."),
            std::string::npos);
  EXPECT_NE(log.find("[I | HIDStandalone] The scanned devices list is not up-to-date anymore. Targeted device "
                     "might have been unplugged. Search for another one."),
            std::string::npos);
  EXPECT_FALSE(link.isConnected());
}

TEST_F(RealHidapi, AnUnconnectedLinkRefusesEveryTransfer) {
  MessengerHIDStandalone link;
  const auto frame = orv::protocol::shortCommand(orv::protocol::CommandId::KeepAlive);
  // Each transfer is refused with NO_DEVICE_CONNECTED, yet none of the refusals is recorded:
  // reportError() stays 0 and the text stays "No Error Reported".
  EXPECT_EQ(link.send(frame.data(), frame.size()), ORV_ERROR_NO_DEVICE_CONNECTED);
  EXPECT_EQ(link.receive(), ORV_ERROR_NO_DEVICE_CONNECTED);
  EXPECT_EQ(link.disconnect(), ORV_ERROR_NO_DEVICE_CONNECTED);
  EXPECT_EQ(link.reportError(), 0);
  EXPECT_EQ(link.lastErrorText(), "No Error Reported");
}

}  // namespace
