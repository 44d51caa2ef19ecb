/*
 * Keeps a short, oldest-first list of staged patterns under one mutex; keep pushes out from the
 * front and hands back the pushed-out SDK patterns for the caller to unload.
 */
#include "sdk/staging.hpp"

namespace qs {

std::uint64_t StagedPatterns::keep(StagedPattern staged, std::vector<std::int32_t>& replaced) {
  std::lock_guard lock(mutex_);
  // With bound 2 and two kept, a third keep drops the oldest one before appending.
  while (kept_.size() >= bound) {
    replaced.push_back(kept_.front().staged.sdk_pattern);
    kept_.pop_front();
  }
  std::uint64_t token = next_++;
  kept_.push_back({token, staged});
  return token;
}

std::optional<StagedPattern> StagedPatterns::find(std::uint64_t token) const {
  std::lock_guard lock(mutex_);
  for (const auto& entry : kept_)
    if (entry.token == token) return entry.staged;
  return std::nullopt;
}

void StagedPatterns::forget(std::uint64_t token) {
  std::lock_guard lock(mutex_);
  std::erase_if(kept_, [&](const Entry& entry) { return entry.token == token; });
}

}  // namespace qs
