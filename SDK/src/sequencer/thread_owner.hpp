#pragma once
// Which SDK instance, if any, the calling thread belongs to: every thread an
// instance starts marks itself, so a call from inside a callback can tell that
// it must not join its own thread.

namespace orv {

class Sequencer;

const Sequencer* threadOwner();
void setThreadOwner(const Sequencer* owner);

}  // namespace orv
