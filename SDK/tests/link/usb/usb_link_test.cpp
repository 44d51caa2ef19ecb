// The USB link against the simulated vest: the sim's hidapi functions are
// linked into this executable in place of the system's.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/log.hpp"
#include "link/usb/hid_messenger.hpp"
#include "protocol/frames.hpp"
#include "usb/usb_vests.hpp"

namespace {

using namespace std::chrono_literals;
using orv::MessengerHIDStandalone;
using orv::sim::Fault;
using orv::sim::UsbVests;
namespace p = orv::protocol;

// Clears the UsbVests singleton before and after each test so plugged boards, faults, and handle
// and init counters do not carry over.
class UsbLink : public ::testing::Test {
 protected:
  void SetUp() override {
    UsbVests::instance().clear();
    orv::setLogThreshold(7);
  }
  void TearDown() override {
    orv::setLogThreshold(0);
    UsbVests::instance().clear();
  }
  UsbVests& vests() { return UsbVests::instance(); }

  struct ScanResult {
    int code;
    std::vector<orv_device_info_t> devices;
    std::map<std::uint32_t, std::string> paths;
    std::vector<std::string> texts;
    std::string log;
  };
  // The link lives only inside the capture block, so its log is caught and its handles are closed
  // before callers check openHandles().
  ScanResult scan() {
    ScanResult r;
    testing::internal::CaptureStderr();
    {
      MessengerHIDStandalone link;
      r.code = link.scan(r.devices, r.paths, r.texts);
    }
    r.log = testing::internal::GetCapturedStderr();
    return r;
  }

  static int sendShort(MessengerHIDStandalone& link, p::CommandId id) {
    auto frame = p::shortCommand(id);
    return link.send(frame.data(), frame.size());
  }
  // Receives until a frame arrives (bounded reads of 10 ms) or 1 s passes.
  static int receiveOne(MessengerHIDStandalone& link) {
    for (int i = 0; i < 100; ++i)
      if (int r = link.receive(); r != 0) return r;
    return 0;
  }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(UsbLink, ScanFindsEveryPluggedVestWithItsIdentity) {
  vests().plug(1001, "FW-1");
  // The third argument makes this board report ORV_DEVICE_TYPE_UNKNOWN below.
  vests().plug(1002, "FW-2", 0x00000042);
  const ScanResult r = scan();
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(r.devices.size(), 2u);
  EXPECT_EQ(r.devices[0].outputType, ORV_OUTPUT_USB);
  EXPECT_EQ(r.devices[0].serialNumber, 1001u);
  EXPECT_EQ(r.devices[0].deviceType, ORV_DEVICE_TYPE_VEST);
  EXPECT_EQ(r.devices[0].deviceVersion, nullptr);
  EXPECT_EQ(r.devices[1].serialNumber, 1002u);
  EXPECT_EQ(r.devices[1].deviceType, ORV_DEVICE_TYPE_UNKNOWN);
  // Two texts per device, in plug order: its version text, then its path.
  EXPECT_EQ(r.texts, (std::vector<std::string>{"FW-1", "sim-usb-0", "FW-2", "sim-usb-1"}));
  EXPECT_EQ(r.paths, (std::map<std::uint32_t, std::string>{{1001, "sim-usb-0"}, {1002, "sim-usb-1"}}));
  EXPECT_TRUE(contains(r.log, "[T | HIDStandalone] Start USB scanning routine."));
  // Scanning closes every board it opened.
  EXPECT_EQ(vests().openHandles(), 0);
}

TEST_F(UsbLink, ScanListsTwinSerialsButKeepsTheFirstPath) {
  vests().plug(7);
  vests().plug(7);
  const ScanResult r = scan();
  EXPECT_EQ(r.devices.size(), 2u);
  // Both twins are listed, but the map keeps serial 7 at its first path.
  EXPECT_EQ(r.paths, (std::map<std::uint32_t, std::string>{{7, "sim-usb-0"}}));
}

TEST_F(UsbLink, ScanSkipsBoardsThatFailToOpenOrToAnswer) {
  // Paths follow plug order, so boards 1, 2 and 3 are sim-usb-0, -1 and -2, and the open failure
  // set below hits board 3.
  vests().plug(1).get();
  vests().plug(2)->addFault({Fault::Kind::Drop, 0x09, 100});  // answers 0x88, never 0x89
  vests().plug(3);
  vests().setOpenFails("sim-usb-2", true);
  // A board with other vendor and product ids, which the scan does not list.
  vests().add({"other-vendor", std::make_shared<orv::sim::Board>(4), 0x1234, 0x0110});
  const ScanResult r = scan();
  // Board 2 never answers the second query, board 3 cannot be opened and board 4 is not listed,
  // leaving serial 1.
  ASSERT_EQ(r.devices.size(), 1u);
  EXPECT_EQ(r.devices[0].serialNumber, 1u);
  EXPECT_TRUE(contains(r.log, "[E | HIDStandalone] Could not connect to sim-usb-2")) << r.log;
  EXPECT_EQ(vests().openHandles(), 0);
}

TEST_F(UsbLink, ConnectingToAnyBoardTakesTheFirstAndSendsItNothing) {
  auto first = vests().plug(1);
  vests().plug(2);
  MessengerHIDStandalone link;
  EXPECT_EQ(link.connect(0, ""), 0);
  EXPECT_TRUE(link.isConnected());
  // Connecting to any board sends no query: the first board received nothing.
  EXPECT_EQ(first->receivedCount(), 0u);
  // Already connected, so serial 2 is not sought and no second handle is opened.
  EXPECT_EQ(link.connect(2, ""), 0);  // already connected
  EXPECT_EQ(vests().openHandles(), 1);
}

TEST_F(UsbLink, ConnectingBySerialAsksEachBoardInTurn) {
  auto wrong = vests().plug(1);
  vests().plug(2);
  MessengerHIDStandalone link;
  testing::internal::CaptureStderr();
  EXPECT_EQ(link.connect(2, ""), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[I | HIDStandalone] Wrong serial number: sim-usb-0")) << log;
  EXPECT_TRUE(contains(log, "[T | HIDStandalone] Connected to sim-usb-1")) << log;
  // The wrong board got exactly one frame, the serial query starting 0x08, and openHandles() of 1
  // shows its handle was closed.
  ASSERT_EQ(wrong->receivedCount(), 1u);
  EXPECT_EQ(wrong->received()[0].bytes[0], 0x08);
  EXPECT_EQ(vests().openHandles(), 1);
}

TEST_F(UsbLink, StoredPathThatNowHoldsAnotherBoardFallsBackToEnumeration) {
  vests().plug(1);
  auto wanted = vests().plug(2);
  MessengerHIDStandalone link;
  testing::internal::CaptureStderr();
  // sim-usb-0 holds serial 1, so the stored path is dropped and enumeration finds serial 2 at
  // sim-usb-1.
  EXPECT_EQ(link.connect(2, "sim-usb-0"), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[I | HIDStandalone] Wrong serial number, rescan devices.")) << log;
  EXPECT_TRUE(contains(log, "Connected to sim-usb-1")) << log;
  EXPECT_EQ(vests().openHandles(), 1);
}

TEST_F(UsbLink, StoredPathOfTheRightBoardConnectsAtOnce) {
  vests().plug(1);
  auto wanted = vests().plug(2);
  MessengerHIDStandalone link;
  testing::internal::CaptureStderr();
  EXPECT_EQ(link.connect(2, "sim-usb-1"), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "Connected to sim-usb-1")) << log;
  EXPECT_FALSE(contains(log, "Wrong serial")) << log;
}

TEST_F(UsbLink, StoredPathThatIsGoneIsReportedAndTheBoardIsFoundElsewhere) {
  vests().plug(5);
  MessengerHIDStandalone link;
  testing::internal::CaptureStderr();
  // sim-usb-9 was never plugged: the link logs the stale list and still finds serial 5 by
  // enumeration.
  EXPECT_EQ(link.connect(5, "sim-usb-9"), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[I | HIDStandalone] The scanned devices list is not up-to-date anymore. "
                            "Targeted device might have been unplugged. Search for another one."))
      << log;
}

TEST_F(UsbLink, NoMatchingBoardGivesDeviceNotReachable) {
  vests().plug(1);
  MessengerHIDStandalone link;
  testing::internal::CaptureStderr();
  EXPECT_EQ(link.connect(99, ""), ORV_ERROR_DEVICE_NOT_REACHABLE);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[E | HIDStandalone] Could not find the requested Orvantis device through USB.")) << log;
  EXPECT_FALSE(link.isConnected());
  // The failed search leaves no handle open.
  EXPECT_EQ(vests().openHandles(), 0);
}

TEST_F(UsbLink, ExchangesCommandsAnswersAndStatusPushes) {
  auto board = vests().plug(1, "FW-9");
  MessengerHIDStandalone link;
  ASSERT_EQ(link.connect(1, ""), 0);
  ASSERT_EQ(sendShort(link, p::CommandId::GetVersion), 0);
  // The 105-byte version answer, first byte 0x89, carries the text given to plug().
  ASSERT_EQ(receiveOne(link), 105);
  EXPECT_EQ(link.receivedFrame()[0], 0x89);
  EXPECT_EQ(p::decodeVersionText(link.receivedFrame()), "FW-9");
  // A status frame the board sends unasked arrives the same way, 10 bytes starting 0xA0.
  board->pushStatus();
  ASSERT_EQ(receiveOne(link), 10);
  EXPECT_EQ(link.receivedFrame()[0], 0xA0);
  EXPECT_EQ(link.receive(), 0);  // nothing more: a bounded 10 ms read
}

TEST_F(UsbLink, MalformedFramesAreDroppedAndTheLinkStaysUp) {
  auto board = vests().plug(1);
  MessengerHIDStandalone link;
  ASSERT_EQ(link.connect(0, ""), 0);
  // Four rejects: badCrc never gets setCrc; unknown and unlisted have valid checksums but leading
  // codes the link refuses; shortReport is 5 bytes where its code needs 9.
  orv::sim::Bytes badCrc = {0x8B, 0xAD, 0xDE, 0, 0};
  orv::sim::Bytes unknown = {0x07, 0xAD, 0xDE, 0, 0, 0, 0, 0, 0, 0};
  p::setCrc(unknown.data(), unknown.size());
  orv::sim::Bytes unlisted = {0x90, 0xAD, 0xDE, 0, 0};
  p::setCrc(unlisted.data(), unlisted.size());
  orv::sim::Bytes shortReport = {0x88, 0xAD, 0xDE, 1, 0};  // 0x88 needs 9 bytes
  for (const auto& frame : {badCrc, unknown, unlisted, shortReport}) {
    board->pushFrame(frame);
    // Captured per frame, so each frame must log the error line itself.
    testing::internal::CaptureStderr();
    EXPECT_EQ(receiveOne(link), ORV_ERROR_INVALID_MESSAGE) << int(frame[0]);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(log, "[E | HIDStandalone] Could not process the answer, waiting for the next message."));
  }
  // None of the rejects closed the link.
  EXPECT_TRUE(link.isConnected());
}

TEST_F(UsbLink, UnpluggingWhileReceivingEndsTheLink) {
  auto board = vests().plug(1);
  MessengerHIDStandalone link;
  ASSERT_EQ(link.connect(0, ""), 0);
  board->unplug();
  testing::internal::CaptureStderr();
  // Losing the device mid-receive gives DEVICE_NOT_REACHABLE and drops the link, after which every
  // call is refused with NO_DEVICE_CONNECTED.
  EXPECT_EQ(link.receive(), ORV_ERROR_DEVICE_NOT_REACHABLE);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(contains(log, "[E | HIDStandalone] Device disconnected")) << log;
  EXPECT_FALSE(link.isConnected());
  EXPECT_EQ(sendShort(link, p::CommandId::KeepAlive), ORV_ERROR_NO_DEVICE_CONNECTED);
  EXPECT_EQ(link.receive(), ORV_ERROR_NO_DEVICE_CONNECTED);
  EXPECT_EQ(link.disconnect(), ORV_ERROR_NO_DEVICE_CONNECTED);
}

TEST_F(UsbLink, UnpluggingBeforeASendFailsTheWrite) {
  auto board = vests().plug(1);
  MessengerHIDStandalone link;
  ASSERT_EQ(link.connect(0, ""), 0);
  board->unplug();
  testing::internal::CaptureStderr();
  EXPECT_EQ(sendShort(link, p::CommandId::KeepAlive), ORV_ERROR_DEVICE_NOT_REACHABLE);
  // Ends the capture; the log of this failure is not checked.
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(link.isConnected());
  board->plugIn();  // the old handle stays dead
  // A fresh link opens the replugged board by its serial.
  MessengerHIDStandalone again;
  EXPECT_EQ(again.connect(1, ""), 0);
}

TEST_F(UsbLink, DisconnectClearsTheFlagAndTheHandleClosesWithTheLink) {
  vests().plug(1);
  {
    MessengerHIDStandalone link;
    EXPECT_EQ(link.disconnect(), ORV_ERROR_NO_DEVICE_CONNECTED);
    ASSERT_EQ(link.connect(0, ""), 0);
    // disconnect() clears the connected flag only: the handle stays open until the link is
    // destroyed.
    EXPECT_EQ(link.disconnect(), 0);
    EXPECT_FALSE(link.isConnected());
    EXPECT_EQ(vests().openHandles(), 1);
  }
  EXPECT_EQ(vests().openHandles(), 0);
}

TEST_F(UsbLink, HidapiIsInitialisedByTheFirstLiveLinkAndReleasedByTheLast) {
  auto first = std::make_unique<MessengerHIDStandalone>();
  auto second = std::make_unique<MessengerHIDStandalone>();
  // Two live links, one hidapi initialisation; the exit comes only when the second is destroyed.
  EXPECT_EQ(vests().initCalls(), 1);
  first.reset();
  EXPECT_EQ(vests().exitCalls(), 0);
  second.reset();
  EXPECT_EQ(vests().exitCalls(), 1);
  EXPECT_EQ(MessengerHIDStandalone::liveLinks(), 0);
}

TEST_F(UsbLink, OneThreadSendsWhileAnotherReceives) {
  vests().plug(1)->setLatency(1ms);
  MessengerHIDStandalone link;
  ASSERT_EQ(link.connect(0, ""), 0);
  // Logging off so 200 exchanges write nothing to stderr.
  orv::setLogThreshold(0);
  constexpr int kCommands = 200;
  std::atomic<int> answers{0};
  std::atomic<bool> done{false};
  std::thread receiver([&] {
    while (!done) {
      // Counts the 5-byte frames starting 0x8B; anything else, including 0, is ignored.
      if (link.receive() == 5 && link.receivedFrame()[0] == 0x8B) ++answers;
    }
  });
  for (int i = 0; i < kCommands; ++i) ASSERT_EQ(sendShort(link, p::CommandId::KeepAlive), 0);
  // Waits up to 300 × 10 ms = 3 s for all 200 answers.
  for (int i = 0; i < 300 && answers < kCommands; ++i) std::this_thread::sleep_for(10ms);
  // The receiver sees done on its next pass and is joined before answers is checked.
  done = true;
  receiver.join();
  EXPECT_EQ(answers, kCommands);
}

}  // namespace
