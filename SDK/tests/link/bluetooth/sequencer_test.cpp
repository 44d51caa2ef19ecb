// An SDK instance on the simulated Bluetooth vest, through the C interface:
// a scan finds it, a connection reaches it, and an effect plays on it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bluetooth/bluetooth_vests.hpp"
#include "orv_sdk.h"

namespace {

using namespace std::chrono_literals;
using orv::sim::BluetoothVests;

// Collects the SDK's connection callbacks, which may arrive on another thread. record is the C
// callback, and it gets this object back as its user pointer.
struct Calls {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::vector<int64_t>> seen;  // status, error, serial

  static void record(int32_t status, int32_t error, uint32_t serial, void* self) {
    auto* c = static_cast<Calls*>(self);
    {
      std::lock_guard lock(c->mutex);
      // The status, error and unsigned serial are widened to int64_t so that one vector holds all
      // three.
      c->seen.push_back({status, error, serial});
    }
    c->changed.notify_all();
  }
  // Waits up to 15 s until n calls have been seen and returns the n-th (counting from 1). On
  // timeout it returns an empty vector, which then fails the comparison.
  std::vector<int64_t> waitFor(std::size_t n) {
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, 15s, [&] { return seen.size() >= n; })) return {};
    return seen[n - 1];
  }
};

// Polls every 5 ms for at most 3000 rounds, about 15 s, then checks once more so the result
// reflects the final state.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(5ms);
  return done();
}

// One 0.1-second sample of signal 12, weighted 60 on all 20 spatial keyframe points. The test
// expects exactly one play frame from it.
const char* kPattern =
    R"({"duration": 0.1, "tracks": [{"volume": 100, "samples": [{"timestamp": 0, "signalIndex": 12, "speed": 1,)"
    R"( "repeatCount": 1, "preDelay": 0, "postDelay": 0, "maxDuration": 0.1, "repeatSpat": false,)"
    R"( "spatKeyframes": [{"timestamp": 0, "weights": [60, 60, 60, 60, 60, 60, 60, 60, 60, 60,)"
    R"( 60, 60, 60, 60, 60, 60, 60, 60, 60, 60]}], "volumeKeyframes": [], "startCrop": 0, "stopCrop": 0}]}]})";

class BluetoothSequencer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulated platform is installed before the instance is created. TearDown frees the
    // instance before it clears the vests and installs an empty platform.
    orv::setBluetoothPlatform(vests_->platform());
    // The process id keeps runs in parallel from sharing a log file.
    log_ = std::filesystem::temp_directory_path() / ("orv-bt-sequencer-" + std::to_string(::getpid()) + ".log");
    id_ = orv_createSDKInstance(log_.c_str());
    ASSERT_GE(id_, 0);
    orv_setConnectionCallback(id_, &Calls::record, &calls_);
  }
  void TearDown() override {
    orv_freeSDKInstance(id_);
    vests_->clear();
    orv::setBluetoothPlatform({});
    std::filesystem::remove(log_);
  }

  std::shared_ptr<BluetoothVests> vests_ = BluetoothVests::create();
  std::filesystem::path log_;
  int32_t id_ = -1;
  Calls calls_;
};

TEST_F(BluetoothSequencer, AScanFindsTheVestAndAConnectionPlaysOnIt) {
  auto board = vests_->plug(5001, "BT-2.1");
  ASSERT_EQ(orv_scanDevices(id_, ORV_OUTPUT_AUTO_DETECT), 0);  // Bluetooth, then USB (none here)
  ASSERT_TRUE(eventually([&] { return orv_scanStatus(id_) == ORV_SCAN_FINISHED; }));
  const orv_device_info_t* found = orv_getFirstScannedDevice(id_);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->outputType, ORV_OUTPUT_BLUETOOTH);
  EXPECT_EQ(found->serialNumber, 5001u);
  EXPECT_EQ(found->deviceType, ORV_DEVICE_TYPE_VEST);
  EXPECT_STREQ(found->deviceVersion, "BT-2.1");
  EXPECT_EQ(found->next, nullptr);

  ASSERT_EQ(orv_connectDevice(id_, ORV_OUTPUT_BLUETOOTH, found->serialNumber), 0);
  // Connecting reports status 0, error 0 and the serial. Disconnecting later reports status -1 for
  // the same serial.
  EXPECT_EQ(calls_.waitFor(1), (std::vector<int64_t>{0, 0, 5001}));
  EXPECT_EQ(orv_connectionStatus(id_), ORV_CONNECTION_CONNECTED);

  const int32_t pattern = orv_loadPatternFromJSON(id_, kPattern);
  ASSERT_GE(pattern, 0);
  orv_effect_properties_t properties;
  orv_defaultEffectProperties(&properties);
  const int32_t effect = orv_playEffect(id_, pattern, &properties);
  ASSERT_GE(effect, 0);
  EXPECT_TRUE(eventually([&] { return orv_effectState(id_, effect) == ORV_EFFECT_FINISHED; }));
  std::vector<orv::sim::Bytes> plays;
  // Play commands are the frames whose first byte is 0x01. The one expected is 518 bytes long,
  // with the signal index at byte 3.
  for (const auto& f : board->received())
    if (f.bytes[0] == 0x01) plays.push_back(f.bytes);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].size(), 518u);
  EXPECT_EQ(plays[0][3], 12);  // the sample's signal

  ASSERT_EQ(orv_disconnectDevice(id_), 0);
  EXPECT_EQ(calls_.waitFor(2), (std::vector<int64_t>{-1, 0, 5001}));
  // The simulated stream closes shortly after the disconnect, so this is polled.
  EXPECT_TRUE(eventually([&] { return vests_->openStreams() == 0; }));
}

}  // namespace
