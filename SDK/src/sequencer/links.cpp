#include "link/bluetooth/bt_messenger.hpp"
#include "link/usb/hid_messenger.hpp"
#include "sequencer/sequencer.hpp"

namespace orv {

LinkFactory defaultLinkFactory() {
  return [](int outputType) -> std::unique_ptr<IMessenger> {
    switch (outputType) {
      // On the process's Bluetooth platform (the system's, or a simulated vest's).
      case ORV_OUTPUT_BLUETOOTH: return std::make_unique<MessengerBTStandalone>();
      case ORV_OUTPUT_USB: return std::make_unique<MessengerHIDStandalone>();
      default: return nullptr;
    }
  };
}

}  // namespace orv
