/*
 * Marks each thread with the Sequencer that owns it and names it through pthreads.
 */
#include "sequencer/thread_owner.hpp"

#include <pthread.h>

namespace orv {
namespace {
// Null on any thread that never called setThreadOwner.
thread_local const Sequencer* tOwner = nullptr;
}

const Sequencer* threadOwner() { return tOwner; }

void setThreadOwner(const Sequencer* owner, const char* name) {
  tOwner = owner;
  pthread_setname_np(pthread_self(), name);
}

}  // namespace orv
