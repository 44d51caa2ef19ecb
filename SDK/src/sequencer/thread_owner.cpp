#include "sequencer/thread_owner.hpp"

namespace orv {
namespace {
thread_local const Sequencer* tOwner = nullptr;
}

const Sequencer* threadOwner() { return tOwner; }
void setThreadOwner(const Sequencer* owner) { tOwner = owner; }

}  // namespace orv
