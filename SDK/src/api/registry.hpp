#pragma once
// The process-wide table of SDK instances, keyed by identifier (0, 1, 2, ...;
// never reused). Locked: instances may be created, used and freed from any
// thread. A looked-up instance stays alive while the caller holds it, even if
// another thread frees it meanwhile.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace orv {

class Sequencer;

class InstanceRegistry {
 public:
  static InstanceRegistry& instance();

  std::int32_t add(std::shared_ptr<Sequencer> sequencer);
  std::shared_ptr<Sequencer> find(std::int32_t id);
  // Removes the identifier and hands the instance to the caller.
  std::shared_ptr<Sequencer> take(std::int32_t id);

 private:
  std::mutex mutex_;
  std::map<std::int32_t, std::shared_ptr<Sequencer>> instances_;  // guarded by mutex_
  std::int32_t next_ = 0;                                          // guarded by mutex_
};

}  // namespace orv
