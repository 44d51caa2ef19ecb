// Patterns handed to the SDK ahead of their play: the page stages the
// document once it has settled, and Space then names it by its token, so
// that neither the text's transfer nor its preparation and load fall
// between the key and the vest.
#pragma once

#include "sdk/playback_clock.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace qs {

// One staged pattern: the SDK's pattern (loaded, checked) and its clocks:
// play's, of what sounds, and resume's, of the pattern as it was sent.
struct StagedPattern {
  std::int32_t sdk_pattern = -1;
  ClockSpan span;
  ClockSpan resume_span;
};

// The last few staged patterns under the tokens drawn for them. Tokens
// count up from 1 and are never drawn twice in a run, so a token of a
// pattern that went names nothing, never another pattern. Any thread.
class StagedPatterns {
 public:
  static constexpr std::size_t bound = 2;

  // Keeps `staged` under a new token; the SDK patterns of those it pushes
  // out are added to `replaced`, for the caller to unload.
  std::uint64_t keep(StagedPattern staged, std::vector<std::int32_t>& replaced);
  // The pattern under `token`, if it is still kept.
  std::optional<StagedPattern> find(std::uint64_t token) const;
  // Lets `token` go (its SDK pattern is gone); later finds of it give nothing.
  void forget(std::uint64_t token);

 private:
  struct Entry {
    std::uint64_t token;
    StagedPattern staged;
  };
  mutable std::mutex mutex_;
  std::deque<Entry> kept_;     // guarded by mutex_; oldest first
  std::uint64_t next_ = 1;     // guarded by mutex_
};

}  // namespace qs
