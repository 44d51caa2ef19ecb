#pragma once
// The slot board: what the board reports of its 20 slots (reserved, muted),
// what this side has registered and wants muted, which effect holds which
// slot, and the effects playing in priority order.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace orv {

class Sequence;

class SlotBoard {
 public:
  SlotBoard() { playing_.reserve(30); }

  // ---- masks (any thread) ----------------------------------------------------
  // The board's status as decoded from an answer or a push (receiving thread).
  void setBoardStatus(std::uint32_t reserved, std::uint32_t muted);
  std::uint32_t boardReserved();
  std::uint32_t boardMuted();
  std::uint32_t registered();
  std::uint32_t desiredMute();
  void setDesiredMute(std::uint32_t mask);
  // Sets the desired mute mask; whether it changed.
  bool changeDesiredMute(std::uint32_t mask);
  // Whether the board differs from this side (slot bits of the mute masks, or the reservations).
  bool differs();
  // Nothing registered and every slot wanted muted: after a stop-all or a disconnection.
  void resetMasks();

  // ---- slot table and playing list (sequencing thread) ----------------------
  // Records that `holder` plays on `slot`, muted or not; an earlier holder
  // of the slot is told it lost it.
  void registerSlot(int slot, bool muted, Sequence& holder);
  // False when no effect holds the slot.
  bool unregisterSlot(int slot);
  // Hands back slots the board freed to their holders; `stopUnheld` is
  // called for a slot the board reserves that no effect holds. Whether any
  // slot was handed back.
  bool releaseFreed(const std::function<void(int slot)>& stopUnheld);
  void clearSlots() { slotTable_.clear(); }
  std::vector<std::shared_ptr<Sequence>>& playing() { return playing_; }

 private:
  std::mutex mutex_;
  std::uint32_t boardReserved_ = 0;  // guarded by mutex_
  std::uint32_t boardMuted_ = 0;     // guarded by mutex_
  std::uint32_t registered_ = 0;     // guarded by mutex_
  std::uint32_t desiredMute_ = 0;    // guarded by mutex_

  std::map<int, Sequence*> slotTable_;               // sequencing thread only
  std::vector<std::shared_ptr<Sequence>> playing_;   // sequencing thread only
};

}  // namespace orv
