// The test library: tests configure the vests themselves.
#include "usb/usb_vests.hpp"

namespace orv::sim {

void configureFromEnvironmentOnce() {}

}  // namespace orv::sim
