// What the board does with each command, and its slots.
#include <algorithm>
#include <cmath>

#include "board.hpp"
#include "protocol/bytes.hpp"
#include "protocol/frames.hpp"

namespace orv::sim {
namespace {

namespace p = orv::protocol;

// Every frame the board builds starts with its code followed by the two sync bytes, so payload
// always begins at index 3, as it does in the host's commands.
Bytes frameStart(std::uint8_t code) { return Bytes{code, p::kSyncLow, p::kSyncHigh}; }

// Adds two bytes at the end and has p::setCrc fill them over the whole frame, so it must run after
// all payload is appended.
void finish(Bytes& frame) {
  frame.resize(frame.size() + 2);
  p::setCrc(frame.data(), frame.size());
}

// Error codes used in this file: 0xFE for an unknown command code, 0xFF for a short frame or bad
// CRC, 0xFD for bad sync bytes, and 0xFC for refused parameters.
Bytes errorFrame(std::uint8_t errorByte) {
  Bytes frame = frameStart(p::kErrorCode);
  frame.push_back(errorByte);
  finish(frame);
  return frame;
}

// Least significant byte first: 0x01100101 goes out as 01 01 10 01.
void appendWord(Bytes& frame, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

constexpr int kSignals = 204;
// Negative so it cannot be mistaken for a slot index (0 to 19) or for kNoFreeSlot.
constexpr int kInvalidParameters = -2;
// Not an error: it is sent as the slot byte of a normal answer, followed by the status.
constexpr int kNoFreeSlot = 0xFF;

}  // namespace

// The checks run in order, and only a well-formed command reaches the fault script, so a rejected
// frame uses up no fault.
void Board::answer(const std::uint8_t* frame, std::size_t length, Clock::time_point now) {
  const std::uint8_t code = length > 0 ? frame[0] : 0;
  const std::size_t expected = p::commandLength(code);
  if (expected == 0) return enqueue(errorFrame(0xFE), now + latency_);
  // The length is checked before the CRC and the sync bytes are read; bytes past `expected` (the
  // rest of a HID report) are ignored.
  if (length < expected || !p::checkCrc(frame, expected)) return enqueue(errorFrame(0xFF), now + latency_);
  if (frame[1] != p::kSyncLow || frame[2] != p::kSyncHigh) return enqueue(errorFrame(0xFD), now + latency_);

  const std::optional<Fault> fault = takeFault(code);
  if (fault && fault->kind == Fault::Kind::Unplug) {
    // Bumping the generation makes every open handle dead for good; queued frames, the inbox and
    // the slots are dropped, and no answer is sent.
    ++generation_;
    plugged_ = false;
    outbox_.clear();
    inbox_.clear();
    resetSlots();
    return;
  }
  // An Error fault replaces the answer without running the command, so board state is untouched.
  if (fault && fault->kind == Fault::Kind::Error) return enqueue(errorFrame(fault->errorByte), now + latency_);

  Bytes reply;
  answerCommand(frame, now, reply);
  if (!fault) return enqueue(std::move(reply), now + latency_);
  switch (fault->kind) {
    // Drop, Late and BadCrc reach here after answerCommand has already changed slots or mutes.
    case Fault::Kind::Drop: return;  // the work is done, the answer is lost
    case Fault::Kind::Late: return enqueue(std::move(reply), now + latency_ + fault->delay);
    case Fault::Kind::BadCrc:
      // finish() put the CRC in the last two bytes, so this spoils the CRC, including that of an
      // error frame from answerCommand.
      reply.back() ^= 0x5A;
      return enqueue(std::move(reply), now + latency_);
    default: return;
  }
}

void Board::answerCommand(const std::uint8_t* frame, Clock::time_point now, Bytes& reply) {
  const std::uint8_t code = frame[0];
  // The answer code is the command code with the answer bit set; the error branches below replace
  // the whole reply and return early because errorFrame has already added a CRC.
  reply = frameStart(code | p::kAnswerBit);
  switch (static_cast<p::CommandId>(code)) {
    case p::CommandId::PlaySample: {
      const int slot = playSample(frame, now);
      if (slot == kInvalidParameters) {
        reply = errorFrame(0xFC);
        return;
      }
      reply.push_back(static_cast<std::uint8_t>(slot));
      appendStatus(reply);
      break;
    }
    case p::CommandId::StopSlot:
      // frame[3] is the slot index and the fade time is the float at frame + 4.
      if (frame[3] >= kSlots) {
        reply = errorFrame(0xFC);
        return;
      }
      stopSlot(frame[3], p::readFloat(frame + 4), now);
      reply.push_back(frame[3]);
      appendStatus(reply);
      break;
    case p::CommandId::ResumeAll:
      if (paused_) {
        // Each timed slot's end moves by the length of the pause so it keeps its remaining time:
        // paused at 2 s with an end at 3 s, resumed at 5 s, it now ends at 6 s. Held slots (max)
        // are skipped.
        for (Slot& s : slots_)
          if (s.reserved && s.endsAt != Clock::time_point::max()) s.endsAt += now - pausedAt_;
        paused_ = false;
      }
      appendStatus(reply);
      break;
    case p::CommandId::StopAll:
      resetSlots();
      appendStatus(reply);
      break;
    case p::CommandId::PauseAll:
      // A repeated PauseAll keeps the first pause time, so resuming credits the whole pause.
      if (!paused_) pausedAt_ = now;
      paused_ = true;
      appendStatus(reply);
      break;
    case p::CommandId::SetMute:
      // Three little-endian bytes masked to 20 bits, one per slot.
      muted_ = (std::uint32_t(frame[3]) | std::uint32_t(frame[4]) << 8 | std::uint32_t(frame[5]) << 16) & 0xFFFFF;
      appendStatus(reply);
      break;
    case p::CommandId::GetSerialNumber: appendWord(reply, serial_); break;
    case p::CommandId::GetVersion: {
      // The version is zero-padded to kVersionTextBytes, or cut short if longer.
      Bytes text(p::kVersionTextBytes, 0);
      std::copy_n(version_.begin(), std::min(version_.size(), text.size()), text.begin());
      reply.insert(reply.end(), text.begin(), text.end());
      break;
    }
    case p::CommandId::GetType: appendWord(reply, typeCode_); break;
    case p::CommandId::KeepAlive: break;
  }
  finish(reply);
}

int Board::playSample(const std::uint8_t* frame, Clock::time_point now) {
  // Parameters are checked before the free-slot search, and a full board returns before touching
  // the mute mask.
  if (frame[3] >= kSignals || frame[7] > 20) return kInvalidParameters;
  auto free = std::find_if(std::begin(slots_), std::end(slots_), [](const Slot& s) { return !s.reserved; });
  if (free == std::end(slots_)) return kNoFreeSlot;

  // How long the sample sounds: delays around the repeated signal at its speed, capped by maxDuration.
  const float speed = p::readFloat(frame + 20);
  // Zero repeats count as one. Example with sampleSeconds_ 0.5, 3 repeats, speed 2 and 0.1 and 0.2
  // around: 0.1 + 0.5·3/2 + 0.2 = 1.05 s; a cap of 0.8 gives 0.8, then an offset of 0.3 leaves 0.5
  // s.
  const float repeats = std::max(1.0f, static_cast<float>(frame[5]));
  float seconds = p::readFloat(frame + 12) + sampleSeconds_ * repeats / (speed > 0.0f ? speed : 1.0f) +
                  p::readFloat(frame + 16);
  const float cap = p::readFloat(frame + 8);
  if (cap > 0.0f) seconds = std::min(seconds, cap);
  // A speed that is zero, negative or NaN counts as 1; a cap of zero or less means no cap; a
  // non-finite or negative result falls back to sampleSeconds_.
  if (!std::isfinite(seconds) || seconds < 0.0f) seconds = sampleSeconds_;
  // A sample started part of the way in sounds for the rest.
  if (const float offset = p::readFloat(frame + 24); offset > 0.0f) seconds = std::max(0.0f, seconds - offset);

  // The slot takes the message's muted flag, as the sequencer's mute mask expects.
  const int slot = static_cast<int>(free - std::begin(slots_));
  // Replaces only this slot's mute bit with bit 0 of frame[6]: slot 3 with frame[6] = 1 sets bit
  // 3.
  muted_ = (muted_ & ~(1u << slot)) | (std::uint32_t(frame[6] & 1u) << slot);
  free->reserved = true;
  // A held slot never ends by itself; advanceSlots and nextSlotEnd both leave time_point::max()
  // alone.
  free->endsAt = holdSlots_ ? Clock::time_point::max()
                            : now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
  return slot;
}

void Board::stopSlot(std::uint8_t slot, float fadeSeconds, Clock::time_point now) {
  Slot& s = slots_[slot];
  if (!s.reserved) return;
  // The fade is clamped to 0 to 0.3 s. Without a fade the slot frees at once, with no status push,
  // since the answer itself carries the status.
  const float fade = std::isfinite(fadeSeconds) ? std::clamp(fadeSeconds, 0.0f, 0.3f) : 0.0f;
  if (fade <= 0.0f) {
    s.reserved = false;
    return;
  }
  // A positive fade can also set a time limit on a held slot; advanceSlots frees it and pushes the
  // status.
  s.endsAt = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(fade));
}

void Board::advanceSlots(Clock::time_point now) {
  // While paused no slot frees, and ResumeAll shifts the end times afterwards.
  if (paused_) return;
  bool freed = false;
  for (Slot& s : slots_) {
    if (s.reserved && s.endsAt <= now) {
      s.reserved = false;
      freed = true;
    }
  }
  // Behind the answers already on their way: the link keeps frames in order.
  if (freed) enqueue(statusFrame(p::kStatusCode), now + latency_);
}

// The earliest timed end, so a waiter knows when to wake; nullopt when paused or no slot is timed.
std::optional<Clock::time_point> Board::nextSlotEnd() const {
  if (paused_) return std::nullopt;
  std::optional<Clock::time_point> next;
  for (const Slot& s : slots_)
    if (s.reserved && s.endsAt != Clock::time_point::max() && (!next || s.endsAt < *next)) next = s.endsAt;
  return next;
}

// Two bits per slot: reserved at bit 2n, muted at 2n+1, 40 bits sent as 5 little-endian bytes.
// Slot 0 reserved and muted plus slot 1 reserved give 0x07 in the first byte.
void Board::appendStatus(Bytes& frame) const {
  std::uint64_t bits = 0;
  for (int n = 0; n < kSlots; ++n) {
    if (slots_[n].reserved) bits |= std::uint64_t(1) << (2 * n);
    if (muted_ >> n & 1) bits |= std::uint64_t(1) << (2 * n + 1);
  }
  for (int i = 0; i < 5; ++i) frame.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

Bytes Board::statusFrame(std::uint8_t code) const {
  Bytes frame = frameStart(code);
  appendStatus(frame);
  finish(frame);
  return frame;
}

// Clears reservations and end times only; muted_ and paused_ keep their values.
void Board::resetSlots() {
  for (Slot& s : slots_) s = Slot{};
}

}  // namespace orv::sim
