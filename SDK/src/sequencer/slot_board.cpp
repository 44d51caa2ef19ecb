/*
 * Keeps the slot masks under one lock for any thread, while the slot table and playing list belong
 * to the sequencing thread and take no lock. Slot n is bit 1 << n in every mask. registerSlot and
 * unregisterSlot keep registered_ in step with the table. releaseFreed compares the board's
 * reserved mask with registered_ to hand freed slots back and to stop reservations no effect
 * holds.
 */
#include "sequencer/slot_board.hpp"

#include "core/log.hpp"
#include "protocol/frames.hpp"
#include "sequencer/sequence.hpp"

namespace orv {
namespace {

constexpr const char* kTag = "Sequencer";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

// One bit per slot: 20 slots give the low 20 bits set.
constexpr std::uint32_t kSlotBits = (1u << protocol::kSlotCount) - 1;

}  // namespace

void SlotBoard::setBoardStatus(std::uint32_t reserved, std::uint32_t muted) {
  std::lock_guard lock(mutex_);
  boardReserved_ = reserved;
  boardMuted_ = muted;
}

std::uint32_t SlotBoard::boardReserved() {
  std::lock_guard lock(mutex_);
  return boardReserved_;
}

std::uint32_t SlotBoard::boardMuted() {
  std::lock_guard lock(mutex_);
  return boardMuted_;
}

std::uint32_t SlotBoard::registered() {
  std::lock_guard lock(mutex_);
  return registered_;
}

std::uint32_t SlotBoard::desiredMute() {
  std::lock_guard lock(mutex_);
  return desiredMute_;
}

void SlotBoard::setDesiredMute(std::uint32_t mask) {
  std::lock_guard lock(mutex_);
  desiredMute_ = mask;
}

bool SlotBoard::changeDesiredMute(std::uint32_t mask) {
  std::lock_guard lock(mutex_);
  const bool changed = desiredMute_ != mask;
  desiredMute_ = mask;
  return changed;
}

bool SlotBoard::differs() {
  std::lock_guard lock(mutex_);
  // Mute masks are compared only on slot bits, because resetMasks sets every bit of desiredMute_,
  // including bits above the slots. Reservations are compared whole.
  return ((boardMuted_ ^ desiredMute_) & kSlotBits) || boardReserved_ != registered_;
}

void SlotBoard::resetMasks() {
  std::lock_guard lock(mutex_);
  registered_ = 0;
  // With all bits set, differs reports a difference until the board reports every slot muted.
  desiredMute_ = 0xFFFFFFFFu;
}

void SlotBoard::registerSlot(int slot, bool muted, Sequence& holder) {
  // The earlier holder is told and dropped before the new one is stored, so a slot never has two
  // holders.
  if (const auto it = slotTable_.find(slot); it != slotTable_.end()) {
    it->second->onSlotReleased(slot);
    slotTable_.erase(it);
    log(LogLevel::Debug) << "Slot " << slot << "already registered detected, reregistered to the latest sample.";
  }
  const std::uint32_t bit = 1u << slot;
  {
    std::lock_guard lock(mutex_);
    registered_ |= bit;
    // The bit is cleared and then set only when muted, so the desired mute follows the latest
    // registration either way.
    desiredMute_ &= ~bit;
    if (muted) desiredMute_ |= bit;
  }
  slotTable_[slot] = &holder;
}

bool SlotBoard::unregisterSlot(int slot) {
  // The table decides: with no holder, registered_ is left as it is.
  if (!slotTable_.erase(slot)) return false;
  std::lock_guard lock(mutex_);
  registered_ &= ~(1u << slot);
  return true;
}

bool SlotBoard::releaseFreed(const std::function<void(int slot)>& stopUnheld) {
  std::uint32_t reserved, registered;
  {
    std::lock_guard lock(mutex_);
    reserved = boardReserved_;
    registered = registered_;
  }
  if (reserved == registered) return false;
  bool freed = false;
  for (int n = 0; n < protocol::kSlotCount; ++n) {
    const std::uint32_t bit = 1u << n;
    // Only slots where the board and this side disagree count. With reserved 0b0100 and registered
    // 0b0001, slot 0 goes back to its holder and slot 2, held by no one, goes to stopUnheld.
    if ((reserved & bit) == (registered & bit)) continue;
    if (const auto it = slotTable_.find(n); it != slotTable_.end()) {
      it->second->onSlotReleased(n);
      slotTable_.erase(it);
      freed = true;
      std::lock_guard lock(mutex_);
      registered_ &= ~bit;
    } else {
      stopUnheld(n);
    }
  }
  if (freed)
    for (const auto& effect : playing_) effect->retrySoon();
  return freed;
}

}  // namespace orv
