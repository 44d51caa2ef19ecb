// The link on this machine's own Bluetooth. These machines have none: every
// failure must come back with its code and text, and nothing may hang.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "board_frames.hpp"
#include "core/log.hpp"
#include "link/bluetooth/bluez_inventory.hpp"
#include "link/bluetooth/bt_exception.hpp"
#include "link/bluetooth/bt_messenger.hpp"
#include "link/bluetooth/system_connector.hpp"

namespace {

using orv::test::contains;

// available() returning 0 means RFCOMM sockets open here, so the test only runs where they do not.
TEST(SystemBluetooth, WithoutBluetoothScanAndConnectionFailWithTheirCodes) {
  if (orv::SystemRfcommConnector().available() == 0) GTEST_SKIP() << "this machine can open RFCOMM sockets";
  orv::setLogThreshold(7);
  testing::internal::CaptureStderr();
  {
    // The real BlueZ inventory and system connector, in a block so the link is gone before stderr
    // is read back.
    orv::MessengerBTStandalone link{orv::BluetoothPlatform{std::make_shared<orv::BlueZInventory>(),
                                                           std::make_shared<orv::SystemRfcommConnector>()}};
    std::vector<orv_device_info_t> devices;
    std::map<std::uint32_t, std::string> addresses;
    std::vector<std::string> texts;
    EXPECT_EQ(link.scan(devices, addresses, texts), -1);
    EXPECT_TRUE(devices.empty());
    // Both the any-device form and a stored address fail with -6.
    EXPECT_EQ(link.connect(0, ""), -6);
    EXPECT_EQ(link.connect(1001, "00:0A:00:00:03:E9"), -6);
    EXPECT_FALSE(link.isConnected());
    // A failed connect leaves no device, so receive gives -3.
    EXPECT_EQ(link.receive(), -3);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  orv::setLogThreshold(0);
  // Only the part up to the opening parenthesis is checked, so whatever the message holds after it
  // does not matter.
  EXPECT_TRUE(contains(log, "[E | BTStandalone] Failed to initialize Bluetooth: Bluetooth sockets are not available: ("))
      << log;
}

TEST(SystemBluetooth, TheConnectorRefusesBadAddressesAndChannelsBeforeTheSystemIsAsked) {
  orv::SystemRfcommConnector connector;
  // Each call returns -EINVAL: a malformed address, and channels 0 and 31, all outside what it
  // accepts.
  EXPECT_EQ(connector.connect("not an address", 1), -EINVAL);
  EXPECT_EQ(connector.connect("00:0A:00:00:03:E9", 0), -EINVAL);
  EXPECT_EQ(connector.connect("00:0A:00:00:03:E9", 31), -EINVAL);
}

TEST(SystemBluetooth, AnUnreachableBusMakesTheInventoryFail) {
  orv::BlueZInventory inventory("unix:path=/nonexistent/quelvari-test-bus");
  try {
    inventory.inquire();
    // Reached only if inquire() returned instead of throwing.
    ADD_FAILURE() << "no failure";
  } catch (const orv::BluetoothException& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
}

}  // namespace
