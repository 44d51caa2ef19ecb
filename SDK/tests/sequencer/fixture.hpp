/*
 * SdkTest gives each test a cleared set of simulated USB vests and a fresh SDK instance that logs
 * to a temporary file named from the process id and test name. It registers
 * CallbackRecorder::record as the connection callback, passing the fixture's recorder as the user
 * pointer. Tests plug vests, call the C API, then wait with eventually or recorder_.waitFor. They
 * then check callback calls, log text and the frames each board received. TearDown frees the
 * instance unless the test has already freed it and set id_ to -1.
 */
#pragma once
// An SDK instance logging to its own file, vests plugged into the simulated USB ports,
// and a recorder of connection callbacks.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "orv_sdk.h"
#include "usb/usb_vests.hpp"

namespace orv::test {

using namespace std::chrono_literals;

// Fields are in the callback's argument order; the defaulted == and the operator<< below let
// EXPECT_EQ compare and print calls.
struct CallbackCall {
  int32_t status;
  int32_t error;
  uint32_t serial;
  bool operator==(const CallbackCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const CallbackCall& c) {
  return out << "(" << c.status << ", " << c.error << ", " << c.serial << ")";
}

class CallbackRecorder {
 public:
  // Copies the hook under the lock but calls it unlocked, so the hook may call back into the SDK,
  // or into setHook, without deadlocking on mutex_.
  static void record(int32_t status, int32_t error, uint32_t serial, void* self) {
    auto* r = static_cast<CallbackRecorder*>(self);
    std::function<void(const CallbackCall&)> hook;
    {
      std::lock_guard lock(r->mutex_);
      r->calls_.push_back({status, error, serial});
      hook = r->hook_;
    }
    if (hook) hook({status, error, serial});
    {
      std::lock_guard lock(r->mutex_);
      // finished_ grows only after the hook returns, so it can trail calls_.size() while a hook is
      // running.
      ++r->finished_;
    }
    r->changed_.notify_all();
  }
  // Runs inside the callback, on the SDK's thread, after the call is recorded.
  void setHook(std::function<void(const CallbackCall&)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }
  // Waits until `count` callbacks have returned.
  bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 15s) {
    std::unique_lock lock(mutex_);
    // The predicate is checked under the lock and guards against spurious wakeups.
    return changed_.wait_for(lock, timeout, [&] { return finished_ >= count; });
  }
  std::vector<CallbackCall> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CallbackCall> calls_;
  std::size_t finished_ = 0;
  std::function<void(const CallbackCall&)> hook_;
};

// A pattern with one track, one sample and one spatial keyframe weighting all 20 slots at 100.
inline std::string validPatternJson() {
  nlohmann::json key = {{"timestamp", 0}, {"weights", std::vector<int>(20, 100)}};
  nlohmann::json sample = {{"timestamp", 0},   {"signalIndex", 1},     {"speed", 1},
                           {"repeatCount", 1}, {"preDelay", 0},        {"postDelay", 0},
                           {"maxDuration", 1}, {"repeatSpat", false},  {"spatKeyframes", {key}},
                           {"volumeKeyframes", nlohmann::json::array()}, {"startCrop", 0}, {"stopCrop", 0}};
  nlohmann::json track = {{"name", "t"}, {"volume", 100}, {"samples", {sample}}};
  return nlohmann::json{{"duration", 1}, {"author", "a"}, {"tracks", {track}}}.dump();
}

class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::UsbVests::instance().clear();
    logPath_ = std::filesystem::temp_directory_path() /
               ("orv-sdk-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
    id_ = orv_createSDKInstance(logPath_.c_str());
    ASSERT_GE(id_, 0);
    // The recorder is a fixture member, so it outlives the instance that TearDown frees.
    ASSERT_EQ(orv_setConnectionCallback(id_, &CallbackRecorder::record, &recorder_), 0);
  }
  void TearDown() override {
    // A test that freed the instance itself sets id_ to -1 to skip this.
    if (id_ >= 0) orv_freeSDKInstance(id_);
    sim::UsbVests::instance().clear();
    std::filesystem::remove(logPath_);
  }

  std::shared_ptr<sim::Board> plug(uint32_t serial, std::string version = "FW-1.0") {
    return sim::UsbVests::instance().plug(serial, std::move(version));
  }
  // Waits (polling every 5 ms, at most `timeout`) until `done` holds.
  static bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  std::string logText() const {
    std::ifstream in(logPath_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Rereads the whole log file on each call, so later lines are seen while polling.
  bool logged(const std::string& line) const { return logText().find(line) != std::string::npos; }
  std::size_t countLogged(const std::string& line) const {
    const std::string text = logText();
    std::size_t n = 0;
    // Searching again from at + 1 also counts overlapping matches.
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }
  // Connects over USB and waits for the callback that ends the attempt.
  CallbackCall connectUsb(uint32_t serial) {
    // Only callbacks after this point count, so earlier connection calls are ignored.
    const std::size_t before = recorder_.calls().size();
    EXPECT_EQ(orv_connectDevice(id_, ORV_OUTPUT_USB, serial), 0);
    EXPECT_TRUE(recorder_.waitFor(before + 1));
    auto calls = recorder_.calls();
    // {99, 99, 99} marks a timeout with no new callback.
    return calls.size() > before ? calls[before] : CallbackCall{99, 99, 99};
  }
  static std::size_t framesWithCode(const sim::Board& board, uint8_t code) {
    std::size_t n = 0;
    for (const auto& f : board.received())
      if (!f.bytes.empty() && f.bytes[0] == code) ++n;
    return n;
  }

  std::filesystem::path logPath_;
  int32_t id_ = -1;
  CallbackRecorder recorder_;
};

}  // namespace orv::test
