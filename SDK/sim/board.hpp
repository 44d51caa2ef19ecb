#pragma once
// A simulated Orvantis board: 20 playback slots, answers to every host
// command, status pushes when a slot frees, and a script of faults (latency,
// dropped, late or corrupted answers, error frames, unplugging).
//
// Transports hand it the frames the host writes (receive) and take the frames
// it sends (takeFrame), which waits on a condition variable: nothing spins.
// Slot time is evaluated lazily inside those calls; the board owns no thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orv::sim {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

struct ReceivedFrame {
  Clock::time_point arrival;
  Bytes bytes;
};

// One scripted fault: applied to the next `count` commands whose code is
// `command` (0 = any command).
struct Fault {
  enum class Kind {
    Drop,    // no answer
    Late,    // answer `delay` later than usual
    BadCrc,  // answer with a wrong CRC
    Error,   // an error frame (0xFF) carrying `errorByte` in place of the answer
    Unplug,  // the board is unplugged on receipt, before answering
  };
  Kind kind = Kind::Drop;
  std::uint8_t command = 0;
  int count = 1;
  std::chrono::milliseconds delay{0};
  std::uint8_t errorByte = 0xFC;
};

class Board {
 public:
  static constexpr int kSlots = 20;
  static constexpr std::uint32_t kVestType = 0x01100101;

  explicit Board(std::uint32_t serialNumber, std::string version = "SIM-1.0.0", std::uint32_t typeCode = kVestType);
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  std::uint32_t serialNumber() const { return serial_; }

  // ---- transport side ---------------------------------------------------
  // Transports open the board at a generation(); an unplug ends that
  // generation, so a handle opened before it stays dead after a replug.
  //
  // A frame written by the host (a whole HID report). False when the
  // board is gone for that generation.
  bool receive(const std::uint8_t* data, std::size_t length, std::uint64_t generation);
  enum class Take { Frame, Timeout, Gone };
  // The next frame the board sends, waiting at most `timeout` (negative:
  // until one comes or the board goes).
  Take takeFrame(std::chrono::milliseconds timeout, std::uint64_t generation, Bytes& frame);

  // ---- script --------------------------------------------------------------
  void setLatency(std::chrono::milliseconds latency);
  void addFault(const Fault& fault);
  void clearFaults();
  // Seconds a played sample lasts before its maxDuration cap (default 0.5 s).
  void setSampleSeconds(float seconds);
  // Slots stay reserved until stopped.
  void setHoldSlots(bool hold);
  // Pushes a status frame now (it arrives after the latency, behind the
  // answers sent before it), as the board does when a slot frees.
  void pushStatus();
  // Sends an arbitrary frame now (tests of the host's decoding).
  void pushFrame(Bytes frame);

  void unplug();
  void plugIn();  // a fresh power-up: slots free, nothing queued
  bool plugged() const;
  std::uint64_t generation() const;

  // ---- observation ---------------------------------------------------------
  std::vector<ReceivedFrame> received() const;
  std::size_t receivedCount() const;
  // Waits until at least `count` frames have arrived; false on time-out.
  bool waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;
  // Called (with the board's lock released) for every frame that arrives.
  void setObserver(std::function<void(const ReceivedFrame&)> observer);
  std::uint32_t reservedMask() const;
  std::uint32_t mutedMask() const;
  bool paused() const;

 private:
  struct Slot {
    bool reserved = false;
    Clock::time_point endsAt{};
  };
  struct Outgoing {
    Clock::time_point due;
    Bytes bytes;
  };

  // Everything below runs with mutex_ held.
  bool alive(std::uint64_t generation) const { return plugged_ && generation_ == generation; }
  void answer(const std::uint8_t* frame, std::size_t length, Clock::time_point now);
  void answerCommand(const std::uint8_t* frame, Clock::time_point now, Bytes& reply);
  int playSample(const std::uint8_t* frame, Clock::time_point now);
  void stopSlot(std::uint8_t slot, float fadeSeconds, Clock::time_point now);
  std::optional<Fault> takeFault(std::uint8_t command);
  void enqueue(Bytes frame, Clock::time_point due);
  void advanceSlots(Clock::time_point now);
  std::optional<Clock::time_point> nextSlotEnd() const;
  Bytes statusFrame(std::uint8_t code) const;
  void appendStatus(Bytes& frame) const;
  void resetSlots();

  const std::uint32_t serial_;
  const std::string version_;
  const std::uint32_t typeCode_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  // All guarded by mutex_.
  bool plugged_ = true;
  std::uint64_t generation_ = 0;
  std::chrono::milliseconds latency_{0};
  std::deque<Fault> faults_;
  float sampleSeconds_ = 0.5f;
  bool holdSlots_ = false;
  Slot slots_[kSlots];
  std::uint32_t muted_ = 0;
  bool paused_ = false;
  Clock::time_point pausedAt_{};
  std::deque<Outgoing> outbox_;  // sorted by due time
  std::vector<ReceivedFrame> received_;
  std::function<void(const ReceivedFrame&)> observer_;
};

}  // namespace orv::sim
