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

// One fault on the Nth frame of one direction, counted from when it is
// armed: the frame is lost, arrives with its last byte changed (a bad CRC),
// or arrives `delay` late together with the frames behind it (the link
// stalls; frames keep their order).
struct FrameFault {
  enum class Direction { ToBoard, FromBoard };
  enum class Kind { Drop, Corrupt, Delay };
  Direction direction = Direction::ToBoard;
  Kind kind = Kind::Drop;
  std::size_t nth = 1;
  std::chrono::milliseconds delay{0};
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

  // Replaces any armed frame fault and starts counting frames for it.
  void armFrameFault(const FrameFault& fault);
  // Whether the armed frame fault has hit its frame.
  bool frameFaultHit() const;
  // Disarms the frame fault: whether it hit its frame.
  bool disarmFrameFault();
  // Frames that moved either way since the board was made (dropped ones too).
  std::size_t framesMoved() const;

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
    bool counted = false;  // already seen by the frame fault (held by a stall)
  };

  // Everything below runs with mutex_ held.
  bool alive(std::uint64_t generation) const { return plugged_ && generation_ == generation; }
  void answer(const std::uint8_t* frame, std::size_t length, Clock::time_point now);
  void answerCommand(const std::uint8_t* frame, Clock::time_point now, Bytes& reply);
  int playSample(const std::uint8_t* frame, Clock::time_point now);
  void stopSlot(std::uint8_t slot, float fadeSeconds, Clock::time_point now);
  std::optional<Fault> takeFault(std::uint8_t command);
  // Counts one frame of `direction`: the armed fault's kind when it is the one.
  std::optional<FrameFault::Kind> frameFaultFor(FrameFault::Direction direction);
  void arrive(Bytes bytes, Clock::time_point now, std::vector<ReceivedFrame>& arrivals);
  void releaseInbox(Clock::time_point now, std::vector<ReceivedFrame>& arrivals);
  Take takeLocked(Clock::time_point deadline, std::uint64_t generation, Bytes& frame,
                  std::unique_lock<std::mutex>& lock, std::vector<ReceivedFrame>& arrivals);
  void notifyArrivals(const std::vector<ReceivedFrame>& arrivals);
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
  std::optional<FrameFault> frameFault_;
  std::size_t frameFaultCount_ = 0;  // frames of its direction since it was armed
  bool frameFaultHit_ = false;
  std::size_t framesMoved_ = 0;
  Clock::time_point inHeldUntil_{};   // host frames wait in inbox_ until then
  Clock::time_point outHeldUntil_{};  // no frame leaves the outbox before then
  std::deque<Bytes> inbox_;
  std::function<void(const ReceivedFrame&)> observer_;
};

}  // namespace orv::sim
