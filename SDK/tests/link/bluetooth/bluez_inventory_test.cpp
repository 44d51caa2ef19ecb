// The inventory's D-Bus code against python3-dbusmock's BlueZ template, on a
// private bus that stands in for the system bus (DBUS_SYSTEM_BUS_ADDRESS).
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>

#include "bluetooth/bluetooth_vests.hpp"
#include "board_frames.hpp"
#include "core/log.hpp"
#include "link/bluetooth/bluez_inventory.hpp"
#include "link/bluetooth/bt_messenger.hpp"
#include "mock_bluez.hpp"

namespace {

using orv::BluetoothDeviceRecord;
using orv::BlueZInventory;
using orv::test::MockBlueZ;

// The system bus of this process is the test's private bus.
bool usePrivateBusAsSystemBus() {
  // An empty address means no private session bus was set up for this process.
  const std::string address = orv::test::sessionBusAddress();
  if (address.empty()) return false;
  const char* current = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  // The private session bus replaces the system bus address, so code that opens the system bus
  // reaches the mock instead.
  if (!current || address != current) setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  return true;
}

class BlueZ : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the bus or the mock the test is skipped, not failed.
    if (!usePrivateBusAsSystemBus()) GTEST_SKIP() << "not on a private bus (dbus-run-session is missing)";
    std::string whyNot;
    mock = MockBlueZ::start(whyNot);
    if (!mock) GTEST_SKIP() << whyNot;
    mock->addAdapter("hci0");
  }

  std::unique_ptr<MockBlueZ> mock;
};

TEST(BlueZAbsent, WithoutBlueZOnTheBusNoDeviceIsKnown) {
  if (!usePrivateBusAsSystemBus()) GTEST_SKIP() << "not on a private bus (dbus-run-session is missing)";
  // With no BlueZ service on the bus, inquire gives an empty list rather than an error.
  EXPECT_TRUE(BlueZInventory().inquire().empty());
}

TEST_F(BlueZ, ListsEveryKnownDeviceWithItsNameAndPairedStateInPathOrder) {
  // Devices are added out of order. The result follows the object paths, which carry the adapter
  // name and then the address.
  mock->addDevice("hci0", "11:22:33:44:55:66", "Headphones");
  mock->addDevice("hci0", "00:0A:00:00:03:EA", "ORVANTIS haptic vest");
  mock->addDevice("hci0", "00:0A:00:00:03:E9", "Orvantis Vest");
  mock->pair("hci0", "00:0A:00:00:03:E9");
  mock->pair("hci0", "11:22:33:44:55:66");
  mock->markConnected("hci0", "11:22:33:44:55:66");
  mock->setDeviceProperties("hci0", "11:22:33:44:55:66", g_variant_new_parsed("{'Class': <uint32 0x240404>}"));
  mock->addAdapter("hci1");
  mock->addDevice("hci1", "00:0A:00:00:00:01", "Orvantis Vest 2");
  mock->pair("hci1", "00:0A:00:00:00:01");

  const std::vector<BluetoothDeviceRecord> devices = BlueZInventory().inquire();
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_EQ(devices[0].address, "00:0A:00:00:03:E9");
  EXPECT_EQ(devices[0].name, "Orvantis Vest");
  // Pairing makes a device both authenticated and remembered, while connected stays false.
  EXPECT_TRUE(devices[0].authenticated);
  EXPECT_TRUE(devices[0].remembered);
  EXPECT_FALSE(devices[0].connected);
  EXPECT_EQ(devices[1].address, "00:0A:00:00:03:EA");
  EXPECT_FALSE(devices[1].authenticated);
  EXPECT_FALSE(devices[1].remembered);
  EXPECT_EQ(devices[2].name, "Headphones");
  EXPECT_TRUE(devices[2].connected);
  // The raw Class value is split with the same classOfDeviceFields the inventory uses.
  EXPECT_EQ(devices[2].classOfDevice, orv::classOfDeviceFields(0x240404));
  EXPECT_EQ(devices[3].address, "00:0A:00:00:00:01");  // hci1 after hci0
  // BlueZ's list supplies no time of last sighting, so it stays 0.
  EXPECT_EQ(devices[0].lastSeen, 0);

  std::vector<std::string> candidates;
  for (const BluetoothDeviceRecord& d : devices)
    if (orv::isCandidate(d)) candidates.push_back(d.address);
  // Of the four devices only the two paired ones with vest names pass. The unpaired vest and the
  // paired headphones do not.
  EXPECT_EQ(candidates, (std::vector<std::string>{"00:0A:00:00:03:E9", "00:0A:00:00:00:01"}));
}

TEST_F(BlueZ, PropertiesOfTheWrongTypeOrBadAddressesAreNotTrusted) {
  mock->addDevice("hci0", "00:0A:00:00:03:E9", "Orvantis Vest");
  mock->pair("hci0", "00:0A:00:00:03:E9");
  // A name that is not text falls back to the alias; a paired flag that is not a boolean counts as unpaired.
  mock->setDeviceProperties("hci0", "00:0A:00:00:03:E9", g_variant_new_parsed("{'Name': <int32 5>, 'Paired': <'yes'>}"));
  mock->addDevice("hci0", "00:0A:00:00:03:EA", "Orvantis Vest");
  // An address that does not parse drops the whole device.
  mock->setDeviceProperties("hci0", "00:0A:00:00:03:EA", g_variant_new_parsed("{'Address': <'not an address'>}"));
  mock->addDevice("hci0", "00:0A:00:00:03:EB", "");
  // Parentheses around an otherwise valid address are stripped, and an empty name is kept as
  // empty.
  mock->setDeviceProperties("hci0", "00:0A:00:00:03:EB", g_variant_new_parsed("{'Address': <'(00:0A:00:00:03:EB)'>}"));

  const std::vector<BluetoothDeviceRecord> devices = BlueZInventory().inquire();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "Orvantis Vest");
  EXPECT_FALSE(devices[0].authenticated);
  EXPECT_EQ(devices[1].address, "00:0A:00:00:03:EB");  // parentheses taken off
  EXPECT_EQ(devices[1].name, "");
}

TEST_F(BlueZ, TheLinkScansAndConnectsThroughBlueZsListAndTheSimulatedVests) {
  auto vests = orv::sim::BluetoothVests::create();
  // Serial 1001 is plugged with a text of its own and 1002 without one. Only 1001 is then paired
  // in BlueZ's list.
  vests->plug(1001, "FW-bluez");
  vests->plug(1002);
  const std::string paired = vests->addressOf(1001);
  const std::string unpaired = vests->addressOf(1002);
  mock->addDevice("hci0", paired, "Orvantis Vest");
  mock->pair("hci0", paired);
  mock->addDevice("hci0", unpaired, "Orvantis Vest");

  orv::setLogThreshold(7);
  testing::internal::CaptureStderr();
  // The platform joins BlueZ's list of known devices with the simulated vests' connector.
  const orv::BluetoothPlatform platform{std::make_shared<BlueZInventory>(), vests->connector()};
  std::vector<orv_device_info_t> devices;
  std::map<std::uint32_t, std::string> addresses;
  std::vector<std::string> texts;
  // The scan runs on a short-lived messenger, and a separate messenger then connects to the serial
  // it found.
  EXPECT_EQ(orv::MessengerBTStandalone(platform).scan(devices, addresses, texts), 0);
  orv::MessengerBTStandalone link(platform);
  EXPECT_EQ(link.connect(1001, ""), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  orv::setLogThreshold(0);

  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].serialNumber, 1001u);
  // The found vest's texts hold its plugged text and then its address.
  EXPECT_EQ(texts, (std::vector<std::string>{"FW-bluez", paired}));
  EXPECT_TRUE(link.isConnected());
  EXPECT_TRUE(orv::test::contains(log, "Connected to 1001 at address " + paired)) << log;
  EXPECT_EQ(vests->connections(), 2);  // one scan, one connection; the unpaired vest is never asked
  EXPECT_EQ(link.disconnect(), 0);
}

}  // namespace
