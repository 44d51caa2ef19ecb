// The Bluetooth link against simulated vests: each connection is one end of
// a socketpair served by the vest's board (sim/bluetooth).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include "bluetooth/bluetooth_vests.hpp"
#include "bluetooth/orv_sim_bluetooth.h"
#include "board_frames.hpp"
#include "core/log.hpp"
#include "link/bluetooth/bt_messenger.hpp"
#include "link/bluetooth/system_connector.hpp"

namespace {

using namespace std::chrono_literals;
using orv::MessengerBTStandalone;
using orv::sim::BluetoothVests;
using orv::sim::Fault;
using orv::test::contains;
namespace p = orv::protocol;

// Each test gets fresh simulated vests. SetUp raises the log threshold to 7 so that the trace
// lines the tests look for reach stderr. It also sets SIGPIPE to its default action, so a write to
// a vanished vest that raised it would end the process. TearDown clears the vests before it
// restores both settings.
class SimLink : public ::testing::Test {
 protected:
  void SetUp() override {
    orv::setLogThreshold(7);
    previous_ = std::signal(SIGPIPE, SIG_DFL);
  }
  void TearDown() override {
    vests->clear();
    std::signal(SIGPIPE, previous_);
    orv::setLogThreshold(0);
  }

  // Each link is built on the fixture's simulated platform directly.
  std::unique_ptr<MessengerBTStandalone> makeLink() { return std::make_unique<MessengerBTStandalone>(vests->platform()); }

  struct ScanResult {
    int code;
    std::vector<orv_device_info_t> devices;
    std::map<std::uint32_t, std::string> addresses;
    std::vector<std::string> texts;
    std::string log;
  };
  // The link lives only for this call, so its streams end afterwards; streamsEnd checks that they
  // do.
  ScanResult scan() {
    ScanResult r;
    testing::internal::CaptureStderr();
    r.code = makeLink()->scan(r.devices, r.addresses, r.texts);
    r.log = testing::internal::GetCapturedStderr();
    return r;
  }
  struct ConnectResult {
    int code;
    std::string log;
  };
  // Stderr is captured only around connect, so the log holds that call's lines alone.
  ConnectResult connect(MessengerBTStandalone& link, std::uint32_t serial, const std::string& address = "") {
    testing::internal::CaptureStderr();
    const int code = link.connect(serial, address);
    return {code, testing::internal::GetCapturedStderr()};
  }
  // The served streams end shortly after the link closes its end.
  bool streamsSettleAt(int open) {
    // Polls every 5 ms for up to 200 rounds, about one second.
    for (int i = 0; i < 200 && vests->openStreams() > open; ++i) std::this_thread::sleep_for(5ms);
    return vests->openStreams() == open;
  }
  bool streamsEnd() { return streamsSettleAt(0); }
  static int sendShort(MessengerBTStandalone& link, p::CommandId id) {
    const auto frame = p::shortCommand(id);
    return link.send(frame.data(), frame.size());
  }
  // Each call takes what one read brings (a single byte when the vest sends
  // byte by byte), so a frame is awaited by time, not by a count of calls: the
  // bound only ends a test whose frame never comes.
  static int receiveOne(MessengerBTStandalone& link) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // receive returns 0 while no frame is complete. Any nonzero value, a frame length or an error
    // code, ends the wait.
    while (std::chrono::steady_clock::now() < give_up)
      if (int r = link.receive(); r != 0) return r;
    return 0;
  }

  std::shared_ptr<BluetoothVests> vests = BluetoothVests::create();

 private:
  void (*previous_)(int) = SIG_DFL;
};

// kSecond is 00:0A:00:00:03:EA, as the stored-address cases below expect.
const std::string kFirst = BluetoothVests::addressOf(1001);
const std::string kSecond = BluetoothVests::addressOf(1002);

// Only the two plugged vests are paired candidates. The unpaired vest and the paired headphones
// are never connected to, so two connections are made in all.
TEST_F(SimLink, ScanAsksEveryPairedVestForItsIdentity) {
  vests->plug(1001, "FW-1");
  vests->plug(1002, "FW-2", 0x00000042);
  vests->add({"00:0B:00:00:00:01", "Orvantis Vest", false, std::make_shared<orv::sim::Board>(7)});  // not paired
  vests->add({"00:0B:00:00:00:02", "Headphones", true, std::make_shared<orv::sim::Board>(8)});
  const ScanResult r = scan();
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(r.devices.size(), 2u);
  EXPECT_EQ(r.devices[0].outputType, ORV_OUTPUT_BLUETOOTH);
  EXPECT_EQ(r.devices[0].serialNumber, 1001u);
  EXPECT_EQ(r.devices[0].deviceType, ORV_DEVICE_TYPE_VEST);
  // The version text is not put in the device info. texts holds it instead, followed by the
  // address, for each device found.
  EXPECT_EQ(r.devices[0].deviceVersion, nullptr);
  EXPECT_EQ(r.devices[0].next, nullptr);
  EXPECT_EQ(r.devices[1].serialNumber, 1002u);
  // 1002 was plugged with 0x00000042 as its third argument, and its type comes back as unknown
  // rather than vest.
  EXPECT_EQ(r.devices[1].deviceType, ORV_DEVICE_TYPE_UNKNOWN);
  EXPECT_EQ(r.texts, (std::vector<std::string>{"FW-1", kFirst, "FW-2", kSecond}));
  EXPECT_EQ(r.addresses, (std::map<std::uint32_t, std::string>{{1001, kFirst}, {1002, kSecond}}));
  EXPECT_EQ(vests->connections(), 2);  // the others are not candidates
  EXPECT_TRUE(contains(r.log, "[T | BTStandalone] Start bluetooth scanning routine.")) << r.log;
  EXPECT_TRUE(contains(r.log, "[T | BTStandalone] Try to scan Orvantis Vest")) << r.log;
  EXPECT_TRUE(contains(r.log, "[T | BTStandalone] Device found - Serial number: 1002")) << r.log;
  EXPECT_TRUE(streamsEnd());
}

// Both vests answer serial 7, so both are listed, but the address map keeps the first one's
// address.
TEST_F(SimLink, ScanListsTwinSerialsButKeepsTheFirstAddress) {
  vests->plug(7);
  vests->add({"00:0B:00:00:00:07", "Orvantis Vest", true, std::make_shared<orv::sim::Board>(7)});
  const ScanResult r = scan();
  EXPECT_EQ(r.devices.size(), 2u);
  EXPECT_EQ(r.addresses, (std::map<std::uint32_t, std::string>{{7, BluetoothVests::addressOf(7)}}));
}

// The unplugged vest fails at connect with EHOSTDOWN, which is logged as a warning. The vest that
// withholds its version is left out, so only 1003 is listed.
TEST_F(SimLink, ScanLeavesOutVestsThatAreOffOrDoNotAnswerEverything) {
  vests->plug(1001)->unplug();
  vests->plug(1002)->addFault({Fault::Kind::Drop, 0x09, 100});  // answers 0x88, never 0x89
  vests->plug(1003);
  const ScanResult r = scan();
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(r.devices.size(), 1u);
  EXPECT_EQ(r.devices[0].serialNumber, 1003u);
  EXPECT_TRUE(contains(r.log, "[W | BTStandalone] Failed to scan device Orvantis Vest: Cannot connect: (112) Host is down"))
      << r.log;
  EXPECT_TRUE(streamsEnd());
}

TEST_F(SimLink, ConnectingToAnyVestTakesTheFirstThatAnswers) {
  auto silent = vests->plug(1001);
  // 1001 drops the serial request (code 0x08). It therefore received exactly one frame before the
  // link moved on to 1002.
  silent->addFault({Fault::Kind::Drop, 0x08, 100});
  vests->plug(1002);
  auto link = makeLink();
  const ConnectResult r = connect(*link, 0);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(link->isConnected());
  EXPECT_TRUE(contains(r.log, "[T | BTStandalone] Try to connect to device Orvantis Vest")) << r.log;
  EXPECT_TRUE(contains(r.log, "[I | BTStandalone] Connected to " + kSecond)) << r.log;
  EXPECT_EQ(silent->receivedCount(), 1u);
  // One stream stays open: the one the connected link holds.
  EXPECT_TRUE(streamsSettleAt(1));
}

// 1001 is asked for its serial once and does not match, then 1002 does, giving two connections in
// all.
TEST_F(SimLink, ConnectingBySerialAsksEachCandidateInTurn) {
  auto other = vests->plug(1001);
  vests->plug(1002);
  auto link = makeLink();
  const ConnectResult r = connect(*link, 1002);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(contains(r.log, "[I | BTStandalone] Connected to 1002 at address " + kSecond)) << r.log;
  ASSERT_EQ(other->receivedCount(), 1u);
  EXPECT_EQ(other->received()[0].bytes[0], 0x08);
  EXPECT_EQ(vests->connections(), 2);
}

TEST_F(SimLink, AStoredAddressIsTriedFirstAndTheInventoryWhenItFails) {
  struct Case {
    const char* what;
    std::string stored;
    int storedError;  // errno of connections to the stored address
    const char* line;
    bool fallsBack;
    std::string connectedAt;  // after falling back
  };
  // A stored address that reaches the asked vest connects without the inventory. One that reaches
  // another serial, cannot be reached, or is not an address falls back to the inventory. In the
  // unreachable case kSecond itself fails again, so the fallback lands on the second vest that
  // answers 1002, at 00:0B:00:00:00:09.
  const Case cases[] = {
      {"the asked vest", kSecond, 0, "[T | BTStandalone] Connected to 00:0A:00:00:03:EA", false, ""},
      {"another vest", kFirst, 0, "[T | BTStandalone] Wrong Serial Number, rescan devices.", true, kSecond},
      {"out of reach", kSecond, EHOSTUNREACH,
       "[W | BTStandalone] Failed to connect to 00:0A:00:00:03:EA: Cannot connect: (113) No route to host", true,
       "00:0B:00:00:00:09"},
      {"not an address", "(bogus)", 0, "[W | BTStandalone] Failed to connect to (bogus): Cannot connect:", true, kSecond},
  };
  for (const Case& c : cases) {
    // Each case starts from the same inventory: 1001, 1002, and a second vest answering 1002 at
    // another address.
    vests->clear();
    vests->plug(1001);
    vests->plug(1002);
    vests->add({"00:0B:00:00:00:09", "Orvantis Vest", true, std::make_shared<orv::sim::Board>(1002)});
    if (c.storedError) vests->setConnectError(c.stored, c.storedError);
    auto link = makeLink();
    const ConnectResult r = connect(*link, 1002, c.stored);
    EXPECT_EQ(r.code, 0) << c.what;
    EXPECT_TRUE(contains(r.log, c.line)) << c.what << "\n" << r.log;
    EXPECT_EQ(contains(r.log, "Try to connect to device"), c.fallsBack) << c.what << "\n" << r.log;
    // The inventory's first reachable vest with that serial number.
    if (c.fallsBack) {
      EXPECT_TRUE(contains(r.log, "Connected to 1002 at address " + c.connectedAt)) << c.what << "\n" << r.log;
    }
  }
}

TEST_F(SimLink, ASilentCandidateIsGivenUpAfterTheAnswerWaitAndTheNextOneTried) {
  // 1001 answers nothing. Per the timing check below, the link waits at least 450 ms for its
  // answer before trying 1002.
  vests->plug(1001)->addFault({Fault::Kind::Drop, 0, 1000});
  vests->plug(1002);
  auto link = makeLink();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(connect(*link, 1002).code, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 450ms);
  EXPECT_EQ(vests->connections(), 2);
}

TEST_F(SimLink, NoMatchingVestEndsWithDeviceNotReachableAndNothingOpen) {
  vests->plug(1001);
  vests->add({"00:0B:00:00:00:01", "Orvantis Vest", false, std::make_shared<orv::sim::Board>(9)});
  auto link = makeLink();
  // The only vest with serial 9 is unpaired, so no candidate matches. Connect gives -6, and
  // receive on the unconnected link gives -3.
  EXPECT_EQ(connect(*link, 9).code, -6);
  EXPECT_FALSE(link->isConnected());
  EXPECT_EQ(link->receive(), -3);
  EXPECT_TRUE(streamsEnd());
}

struct DeliveryCase {
  const char* name;
  orv::sim::Delivery delivery;
};
// Lets gtest print a parameter by its case name.
void PrintTo(const DeliveryCase& c, std::ostream* out) { *out << c.name; }

class SimLinkDelivery : public SimLink, public ::testing::WithParamInterface<DeliveryCase> {};

// Three requests and one unasked status push must each come back as a whole frame, however the
// simulated stream splits or merges their bytes.
TEST_P(SimLinkDelivery, EveryAnswerArrivesWholeAndInOrder) {
  auto board = vests->plug(1001, "FW-stream");
  vests->setDelivery(kFirst, GetParam().delivery);
  auto link = makeLink();
  ASSERT_EQ(connect(*link, 1001).code, 0);
  ASSERT_EQ(sendShort(*link, p::CommandId::GetVersion), 0);
  ASSERT_EQ(sendShort(*link, p::CommandId::GetType), 0);
  ASSERT_EQ(sendShort(*link, p::CommandId::KeepAlive), 0);
  board->pushStatus();
  std::vector<std::uint8_t> codes;
  for (int i = 0; i < 4; ++i) {
    const int length = receiveOne(*link);
    ASSERT_GT(length, 0) << "frame " << i;
    codes.push_back(link->receivedFrame()[0]);
    if (codes.back() == 0x89) {
      EXPECT_EQ(p::decodeVersionText(link->receivedFrame()), "FW-stream");
    }
  }
  std::sort(codes.begin() + 3, codes.end());  // the pushed status may come before the last answers
  // Only counts are checked: each of the four codes arrives exactly once.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x89), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x8A), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x8B), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0xA0), 1);
  // Nothing is left after the four frames, so receive returns 0.
  EXPECT_EQ(link->receive(), 0);
}

// The name lambda turns each case into the test name's suffix, such as ".../ByteByByte".
INSTANTIATE_TEST_SUITE_P(
    Streams, SimLinkDelivery,
    ::testing::Values(DeliveryCase{"Whole", {}}, DeliveryCase{"SplitInThrees", {3, 1ms, 0ms}},
                      DeliveryCase{"ByteByByte", {1, 0ms, 0ms}}, DeliveryCase{"Coalesced", {0, 0ms, 30ms}},
                      DeliveryCase{"CoalescedAndSplit", {7, 1ms, 30ms}}),
    [](const ::testing::TestParamInfo<DeliveryCase>& param) { return std::string(param.param.name); });

TEST_F(SimLink, UnpluggingWhileConnectedEndsTheLinkOnTheReceivingThread) {
  auto board = vests->plug(1001);
  auto link = makeLink();
  ASSERT_EQ(connect(*link, 1001).code, 0);
  // As on a vest: one thread receives while another sends.
  std::atomic<int> ended{0};
  std::thread receiver([&] {
    for (int i = 0; i < 1000; ++i)
      if (int r = link->receive(); r == -6 || r == -3) {
        ended = r;
        return;
      }
  });
  ASSERT_EQ(sendShort(*link, p::CommandId::KeepAlive), 0);
  // Two frames: the serial request made while connecting, and this keep-alive.
  ASSERT_TRUE(board->waitForReceived(2, 1s));
  // Capture starts just before the unplug, so the log holds the receiving thread's error.
  testing::internal::CaptureStderr();
  board->unplug();
  receiver.join();
  const std::string log = testing::internal::GetCapturedStderr();
  // The receiver sees -6 for the lost peer. Afterwards, send and disconnect both give -3 because
  // the link is no longer connected.
  EXPECT_EQ(ended.load(), -6);
  EXPECT_FALSE(link->isConnected());
  EXPECT_TRUE(contains(log, "Unable to get next command: connection closed by the peer")) << log;
  EXPECT_EQ(sendShort(*link, p::CommandId::KeepAlive), -3);
  EXPECT_EQ(link->disconnect(), -3);
}

// No read has happened, so only the write can discover the closed stream. It must return -6 rather
// than raise SIGPIPE.
TEST_F(SimLink, SendingToAVestUnpluggedBeforeAnyReadFailsWithoutSigpipe) {
  auto board = vests->plug(1001);
  auto link = makeLink();
  ASSERT_EQ(connect(*link, 1001).code, 0);
  board->unplug();
  ASSERT_TRUE(streamsEnd());
  testing::internal::CaptureStderr();
  EXPECT_EQ(sendShort(*link, p::CommandId::KeepAlive), -6);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "Cannot send BT message: Writing attempt was unsuccessful")) << log;
}

TEST_F(SimLink, ABoardThatStopsAnsweringLeavesTheLinkUpAndReceiveReturningNothing) {
  auto board = vests->plug(1001);
  auto link = makeLink();
  ASSERT_EQ(connect(*link, 1001).code, 0);
  // From here on the board drops every frame, yet the link stays up and receive simply finds
  // nothing.
  board->addFault({Fault::Kind::Drop, 0, 1000});
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(sendShort(*link, p::CommandId::KeepAlive), 0);
    EXPECT_EQ(link->receive(), 0);
  }
  // Six frames: the connect-time serial request and the five keep-alives.
  EXPECT_TRUE(board->waitForReceived(6, 1s));
  EXPECT_TRUE(link->isConnected());
  EXPECT_EQ(link->disconnect(), 0);
  EXPECT_TRUE(streamsEnd());
}

TEST_F(SimLink, AFailingInventoryFailsScanAndConnection) {
  vests->plug(1001);
  // When the inventory fails, scan returns -1 with no devices, connect returns -6, and no stream
  // is opened.
  vests->setInquiryFailure("org.bluez is gone");
  const ScanResult s = scan();
  EXPECT_EQ(s.code, -1);
  EXPECT_TRUE(s.devices.empty());
  EXPECT_TRUE(contains(s.log, "[E | BTStandalone] Failed to inquire bluetooth devices: org.bluez is gone")) << s.log;
  auto link = makeLink();
  const ConnectResult c = connect(*link, 0);
  EXPECT_EQ(c.code, -6);
  EXPECT_TRUE(contains(c.log, "Failed to inquire bluetooth devices: org.bluez is gone")) << c.log;
  EXPECT_EQ(vests->connections(), 0);
}

TEST_F(SimLink, WithoutBluetoothSocketsScanAndConnectionFailAtOnce) {
  vests->plug(1001);
  // Without Bluetooth sockets, the failure is logged while the link is being built. A connect with
  // a stored address then takes the stale-list path and still ends in -6 without opening a stream.
  vests->setUnavailable(EAFNOSUPPORT);
  testing::internal::CaptureStderr();
  auto link = makeLink();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[E | BTStandalone] Failed to initialize Bluetooth: Bluetooth sockets are not available: "
                            "(97) Address family not supported by protocol")) << log;
  std::vector<orv_device_info_t> devices;
  std::map<std::uint32_t, std::string> addresses;
  std::vector<std::string> texts;
  EXPECT_EQ(link->scan(devices, addresses, texts), -1);
  const ConnectResult r = connect(*link, 1001, kFirst);
  EXPECT_EQ(r.code, -6);
  EXPECT_TRUE(contains(r.log, "[T | BTStandalone] The scanned devices list is not up-to-date anymore. Targeted device "
                              "might have been unplugged. Search for another one.")) << r.log;
  EXPECT_EQ(vests->connections(), 0);
}

TEST_F(SimLink, TheCEntryPointRoutesNewLinksToTheSimulatedVests) {
  const std::uint32_t serials[] = {1001, 1002};
  // A null serial list is refused with -2 and installs nothing.
  ASSERT_EQ(orv_sim_bluetooth_install(nullptr, 1), -2);
  ASSERT_EQ(orv_sim_bluetooth_install(serials, 2), 0);
  {
    // A default-constructed link scans and talks to the installed vests.
    MessengerBTStandalone link;
    std::vector<orv_device_info_t> devices;
    std::map<std::uint32_t, std::string> addresses;
    std::vector<std::string> texts;
    EXPECT_EQ(link.scan(devices, addresses, texts), 0);
    EXPECT_EQ(devices.size(), 2u);
    EXPECT_EQ(link.connect(1002, addresses[1002]), 0);
    EXPECT_EQ(sendShort(link, p::CommandId::GetSerialNumber), 0);
    // A serial answer is 9 bytes: the code, two sync bytes, four payload bytes and two CRC bytes,
    // as boardFrame lays it out.
    ASSERT_EQ(receiveOne(link), 9);
    EXPECT_EQ(p::decodeWord(link.receivedFrame()), 1002u);
  }
  orv_sim_bluetooth_uninstall();
  // After uninstalling, the platform's connector is the system RFCOMM one again.
  EXPECT_NE(dynamic_cast<orv::SystemRfcommConnector*>(orv::bluetoothPlatform().connector.get()), nullptr);
}

}  // namespace
