// Scanning, connecting and disconnecting against the simulated vest, with
// every row of the connection callback's table.
#include "fixture.hpp"

namespace orv::test {
namespace {

using sim::Fault;

// Uses the shared fixture unchanged, so each test starts with an empty set of simulated vests and
// a fresh instance.
class Connection : public SdkTest {};

// Vests appear in the scanned list in the order they were plugged and are linked through `next`,
// ending in null.
TEST_F(Connection, ScanListsTheVestsAsLinkedRecords) {
  plug(1001, "FW-A");
  plug(1002, "FW-B");
  ASSERT_EQ(orv_scanDevices(id_, ORV_OUTPUT_AUTO_DETECT), 0);
  ASSERT_TRUE(eventually([&] { return orv_scanStatus(id_) == 0; }));
  const orv_device_info_t* first = orv_getFirstScannedDevice(id_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->outputType, ORV_OUTPUT_USB);
  EXPECT_EQ(first->serialNumber, 1001u);
  EXPECT_EQ(first->deviceType, ORV_DEVICE_TYPE_VEST);
  EXPECT_STREQ(first->deviceVersion, "FW-A");
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->serialNumber, 1002u);
  EXPECT_STREQ(first->next->deviceVersion, "FW-B");
  EXPECT_EQ(first->next->next, nullptr);
  EXPECT_TRUE(logged("[I | Sequencer] Command: scanDevices(0)"));
  EXPECT_TRUE(logged("[I | Sequencer] Scanning routine terminated."));
}

TEST_F(Connection, RequestsDuringAScanAreRefused) {
  // While this scan runs, a second scan returns -11, and a connect returns 0 but is refused and
  // logged.
  plug(1)->setLatency(100ms);  // three queries: the scan takes about 0.3 s
  ASSERT_EQ(orv_scanDevices(id_, ORV_OUTPUT_USB), 0);
  EXPECT_EQ(orv_scanStatus(id_), 1);
  EXPECT_EQ(orv_scanDevices(id_, ORV_OUTPUT_USB), -11);
  EXPECT_EQ(orv_connectDevice(id_, ORV_OUTPUT_USB, 0), 0);  // refused, but 0
  EXPECT_EQ(orv_connectionStatus(id_), -1);
  // The scanned list stays empty until the scan has ended.
  EXPECT_EQ(orv_getFirstScannedDevice(id_), nullptr);
  EXPECT_TRUE(logged("[W | Sequencer] Cannot scan devices: already running."));
  EXPECT_TRUE(logged("[W | Sequencer] Cannot connect device: scan running."));
  ASSERT_TRUE(eventually([&] { return orv_scanStatus(id_) == 0; }));
  EXPECT_NE(orv_getFirstScannedDevice(id_), nullptr);
}

TEST_F(Connection, ConnectedVestReportsItsIdentityAndRefusesAnotherConnection) {
  plug(4242, "FW-7");
  // A successful connection calls back with status 0, error 0 and the vest's serial.
  EXPECT_EQ(connectUsb(4242), (CallbackCall{0, 0, 4242}));
  EXPECT_EQ(orv_connectionStatus(id_), 0);
  EXPECT_EQ(orv_getOrvantisSerialNumber(id_), 4242u);
  EXPECT_EQ(orv_getOrvantisType(id_), ORV_DEVICE_TYPE_VEST);
  EXPECT_STREQ(orv_getOrvantisVersion(id_), "FW-7");
  // Connecting again returns 0 but is refused, and the connection is kept.
  EXPECT_EQ(orv_connectDevice(id_, ORV_OUTPUT_USB, 4242), 0);
  EXPECT_EQ(orv_connectionStatus(id_), 0);
  // Scanning while connected returns -12.
  EXPECT_EQ(orv_scanDevices(id_, ORV_OUTPUT_USB), -12);
  EXPECT_TRUE(logged("[W | Sequencer] Cannot connect device: a device is already connected."));
  EXPECT_TRUE(logged("[I | Sequencer] Command: connect(2, 4242)"));
  EXPECT_TRUE(eventually([&] { return logged("[T | Sequencer] Start sequencing loop."); }));
  // The line follows the callback's return.
  EXPECT_TRUE(eventually([&] { return logged("[I | Sequencer] Connection routine terminated: connectionCallback called."); }));
}

TEST_F(Connection, NoMatchingVestEndsDisconnectedWithDeviceNotReachable) {
  plug(1);
  // When no vest is identified the serial is reported as 0xFFFFFFFF, with error -6.
  EXPECT_EQ(connectUsb(999), (CallbackCall{-1, -6, 0xFFFFFFFF}));
  EXPECT_EQ(orv_connectionStatus(id_), -1);
}

TEST_F(Connection, DisconnectingEndsWithErrorZeroAndTheSerialNumber) {
  plug(77);
  ASSERT_EQ(connectUsb(77), (CallbackCall{0, 0, 77}));
  EXPECT_EQ(orv_disconnectDevice(id_), 0);
  ASSERT_TRUE(recorder_.waitFor(2));
  // A requested disconnection calls back with status -1, error 0 and the serial that was
  // connected.
  EXPECT_EQ(recorder_.calls()[1], (CallbackCall{-1, 0, 77}));
  EXPECT_EQ(orv_connectionStatus(id_), -1);
  // The identity getters return their no-device values once disconnected.
  EXPECT_EQ(orv_getOrvantisSerialNumber(id_), 0xFFFFFFFFu);
  EXPECT_STREQ(orv_getOrvantisVersion(id_), "noDeviceConnected");
  // A second disconnect finds no connection and returns -3.
  EXPECT_EQ(orv_disconnectDevice(id_), -3);
  // The line follows the callback's return.
  EXPECT_TRUE(eventually([&] { return logged("[I | Sequencer] Disconnection routine terminated: connectionCallback called."); }));
  // The simulated USB layer must hold no open handle after the disconnection.
  EXPECT_EQ(sim::UsbVests::instance().openHandles(), 0);
}

TEST_F(Connection, UnpluggingWhileConnectedEndsWithDeviceNotReachable) {
  auto board = plug(5);
  ASSERT_EQ(connectUsb(5), (CallbackCall{0, 0, 5}));
  // Losing the device, rather than asking to disconnect, gives error -6 with the last serial.
  board->unplug();
  ASSERT_TRUE(recorder_.waitFor(2));
  EXPECT_EQ(recorder_.calls()[1], (CallbackCall{-1, -6, 5}));
  EXPECT_EQ(orv_connectionStatus(id_), -1);
  EXPECT_TRUE(logged("[E | Sequencer] Unwanted disconnection detected: Device not reachable"));
  board->plugIn();
  // Plugging the same board in again allows a fresh connection.
  EXPECT_EQ(connectUsb(5), (CallbackCall{0, 0, 5}));  // a new connection works
}

TEST_F(Connection, DisconnectingWhileConnectingIsRefusedAndTheConnectionGoesOn) {
  plug(8);
  ASSERT_EQ(orv_connectDevice(id_, ORV_OUTPUT_USB, 8), 0);
  // The log line marks the point at which the connection routine is still running.
  ASSERT_TRUE(eventually([&] { return logged("Connected to sim-usb-0"); }));  // the link waits 0.5 s now
  // A disconnect during connection returns -11, and the routine still finishes with a success
  // callback.
  EXPECT_EQ(orv_disconnectDevice(id_), -11);
  EXPECT_TRUE(logged("[W | Sequencer] Connection routine ongoing, cannot disconnect until it's done."));
  ASSERT_TRUE(recorder_.waitFor(1));
  EXPECT_EQ(recorder_.calls()[0], (CallbackCall{0, 0, 8}));
}

TEST_F(Connection, VestThatAnswersTheSerialButNotTheVersionEndsInitialisation) {
  auto board = plug(31);
  // The first hundred GetVersion (0x09) frames get no answer.
  board->addFault({Fault::Kind::Drop, 0x09, 100});
  // Ten sends without an answer end with error -13.
  EXPECT_EQ(connectUsb(31), (CallbackCall{-1, -13, 31}));  // after ten sends a second apart
  EXPECT_EQ(orv_connectionStatus(id_), -1);
  EXPECT_EQ(framesWithCode(*board, 0x09), 10u);
  // The first send and nine retries make the ten 0x09 frames counted above.
  EXPECT_EQ(countLogged("[D | Sequencer] No answer from Orvantis, retry sending command."), 9u);
  EXPECT_TRUE(logged("[E | Sequencer] Orvantis is not answering, initiate disconnection."));
  const auto frames = board->received();
  std::vector<sim::Clock::time_point> sends;
  for (const auto& f : frames)
    if (f.bytes[0] == 0x09) sends.push_back(f.arrival);
  // Resends are at least one second apart.
  for (std::size_t i = 1; i < sends.size(); ++i) EXPECT_GE(sends[i] - sends[i - 1], 1s) << i;
}

TEST_F(Connection, FreeingWhileConnectedCallsTheCallbackDuringTheFree) {
  plug(12);
  ASSERT_EQ(connectUsb(12), (CallbackCall{0, 0, 12}));
  // The free runs the disconnection callback itself before it returns.
  orv_freeSDKInstance(id_);
  const auto calls = recorder_.calls();  // no wait: the free has joined the threads
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], (CallbackCall{-1, 0, 12}));
  EXPECT_EQ(orv_connectionStatus(id_), -1);
  // After the free the id no longer names an instance, so scanStatus returns -9.
  EXPECT_EQ(orv_scanStatus(id_), -9);
  EXPECT_EQ(sim::UsbVests::instance().openHandles(), 0);
  // TearDown must not free the instance a second time.
  id_ = -1;
}

TEST_F(Connection, CallbacksMayCallBackIntoTheSdk) {
  plug(3);
  const int32_t id = id_;
  // The hook runs on the SDK's thread inside the callback, and calling the SDK from it must not
  // deadlock.
  recorder_.setHook([id](const CallbackCall& call) {
    orv_connectionStatus(id);
    orv_getOrvantisVersion(id);
    if (call.status == 0) {
      EXPECT_EQ(orv_disconnectDevice(id), 0);
    }
  });
  ASSERT_EQ(connectUsb(3), (CallbackCall{0, 0, 3}));
  ASSERT_TRUE(recorder_.waitFor(2));
  EXPECT_EQ(recorder_.calls()[1], (CallbackCall{-1, 0, 3}));
}

TEST_F(Connection, ACallbackMayRetryAFailedConnectionOnItsOwnThread) {
  int attempts = 0;
  const int32_t id = id_;
  recorder_.setHook([&attempts, id](const CallbackCall& call) {
    // Only the first failure triggers a retry, so a second failure could not loop.
    if (call.status == -1 && ++attempts == 1) {
      sim::UsbVests::instance().plug(9);
      // The retry is started from inside the callback of the failed attempt.
      EXPECT_EQ(orv_connectDevice(id, ORV_OUTPUT_USB, 9), 0);  // from the routine thread itself
    }
  });
  // No vest with serial 9 exists at first, so the first attempt fails with -6.
  EXPECT_EQ(connectUsb(9), (CallbackCall{-1, -6, 0xFFFFFFFF}));
  ASSERT_TRUE(recorder_.waitFor(2));
  EXPECT_EQ(recorder_.calls()[1], (CallbackCall{0, 0, 9}));
  // The hook captures the local `attempts` by reference and must be cleared before that variable
  // goes away.
  recorder_.setHook(nullptr);  // `attempts` ends with this test body
}

TEST_F(Connection, ACallbackMayFreeItsOwnInstance) {
  plug(4);
  const int32_t id = id_;
  recorder_.setHook([id](const CallbackCall& call) {
    // The instance frees itself from within its own disconnection callback.
    if (call.status == -1) orv_freeSDKInstance(id);
  });
  ASSERT_EQ(connectUsb(4), (CallbackCall{0, 0, 4}));
  EXPECT_EQ(orv_disconnectDevice(id_), 0);
  ASSERT_TRUE(recorder_.waitFor(2));
  // The free finishes asynchronously, so both the invalid id and the closed handles are polled.
  EXPECT_TRUE(eventually([&] { return orv_scanStatus(id) == -9 && sim::UsbVests::instance().openHandles() == 0; }));
  EXPECT_EQ(orv_connectionStatus(id), -1);
  // The instance is taken down by another thread; wait for its last line.
  EXPECT_TRUE(eventually([&] { return logged("Sequencer destroyed."); }));
  // TearDown must not free the instance a second time.
  id_ = -1;
}

// The receiving thread ends with the free while a first query waits for its
// answer: the wait ends with it, rather than the connection being taken as
// made and a command sent that no one will hear answered (ten resends).
TEST_F(Connection, FreeingWhileAFirstQueryWaitsEndsTheWaitAndTheConnection) {
  // The vest answers identity queries except GetType.
  auto board = plug(14);
  board->addFault({Fault::Kind::Drop, 0x0A, 100});  // GetType is never answered
  ASSERT_EQ(orv_connectDevice(id_, ORV_OUTPUT_USB, 14), 0);
  // Waits until the GetType query is on its way before freeing.
  ASSERT_TRUE(eventually([&] { return framesWithCode(*board, 0x0A) >= 1; }));
  orv_freeSDKInstance(id_);
  // A single callback reports failure with -13 and the serial read before the free.
  EXPECT_EQ(recorder_.calls(), (std::vector<CallbackCall>{{-1, -13, 14}}));
  // No SetMute (0x06) frame is sent, so the connection never counted as made.
  EXPECT_EQ(framesWithCode(*board, 0x06), 0u);
  // The resend path never ran.
  EXPECT_FALSE(logged("Orvantis is not answering"));
  // TearDown must not free the instance a second time.
  id_ = -1;
}

}  // namespace
}  // namespace orv::test
