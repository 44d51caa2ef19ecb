#include "application/commands.hpp"

#include "qs/settings.hpp"
#include "shell/app.hpp"

#include <thread>

namespace qs {

namespace {

// USB devices need no preparation here.
Answer can_use_usb(Call&) { return ok(true); }

// The browser starts on a thread of its own, so the window thread is never
// held up; whether the system took the request is not reported.
Answer redirect_support(Call& call) {
  std::string address = std::string(settings::support_origin) + "/support";
  Host& host = call.app().host();
  std::thread([&host, address] { host.open_uri(address); }).detach();
  return ok();
}

}  // namespace

CommandTable application_commands() {
  return {
      {"can_use_usb", Mode::Sync, can_use_usb},
      {"redirect_support", Mode::Sync, redirect_support},
  };
}

}  // namespace qs
