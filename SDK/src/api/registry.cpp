/*
 * Maps identifiers to shared Sequencer instances under one mutex. find hands out a shared copy
 * that keeps the instance alive, and take removes the identifier while handing over its owner.
 */
#include "api/registry.hpp"

namespace orv {

InstanceRegistry& InstanceRegistry::instance() {
  static InstanceRegistry registry;
  return registry;
}

std::int32_t InstanceRegistry::add(std::shared_ptr<Sequencer> sequencer) {
  std::lock_guard lock(mutex_);
  // Identifiers only grow from next_, so a freed identifier is never issued again.
  const std::int32_t id = next_++;
  instances_.emplace(id, std::move(sequencer));
  return id;
}

std::shared_ptr<Sequencer> InstanceRegistry::find(std::int32_t id) {
  std::lock_guard lock(mutex_);
  auto it = instances_.find(id);
  return it == instances_.end() ? nullptr : it->second;
}

std::shared_ptr<Sequencer> InstanceRegistry::take(std::int32_t id) {
  std::lock_guard lock(mutex_);
  auto it = instances_.find(id);
  if (it == instances_.end()) return nullptr;
  std::shared_ptr<Sequencer> sequencer = std::move(it->second);
  instances_.erase(it);
  return sequencer;
}

}  // namespace orv
