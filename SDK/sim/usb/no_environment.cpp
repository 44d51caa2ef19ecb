// The test library: tests configure the bench themselves.
#include "usb/bench.hpp"

namespace orv::sim {

void configureFromEnvironmentOnce() {}

}  // namespace orv::sim
