#include "link/usb/hid_messenger.hpp"
#include "sequencer/sequencer.hpp"

namespace orv {

LinkFactory defaultLinkFactory() {
  return [](int outputType) -> std::unique_ptr<IMessenger> {
    if (outputType == ORV_OUTPUT_USB) return std::make_unique<MessengerHIDStandalone>();
    return nullptr;  // no Bluetooth link in this build
  };
}

}  // namespace orv
