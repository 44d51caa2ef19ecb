#pragma once
// Which SDK instance, if any, the calling thread belongs to: every thread an
// instance starts marks itself, so a call from inside a callback can tell that
// it must not join its own thread. The mark also names the thread, so tools
// (and the timing benchmark) can tell the instance's threads apart.

namespace orv {

class Sequencer;

const Sequencer* threadOwner();
// `name`: at most 15 characters.
void setThreadOwner(const Sequencer* owner, const char* name);

}  // namespace orv
