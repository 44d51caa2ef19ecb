#pragma once
// CPU time of this process's threads, found by name (the SDK names its
// threads "orv-routine", "orv-sequencer" and "orv-receiver").

#include <map>
#include <string>

namespace bench {

// Seconds of CPU time used so far by each live thread with one of those names.
std::map<std::string, double> sdkThreadCpuSeconds();

}  // namespace bench
