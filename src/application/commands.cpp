#include "application/commands.hpp"

#include "qs/settings.hpp"
#include "shell/app.hpp"


namespace qs {

namespace {

// USB devices need no preparation here.
Answer can_use_usb(Call&) { return ok(true); }

// The browser starts on a thread of its own, so the window thread is never
// held up; whether the system took the request is not reported. The run
// time owns the thread, so it ends before the host goes away.
Answer redirect_support(Call& call) {
  std::string address = std::string(settings::support_origin) + "/support";
  App& app = call.app();
  app.runtime().spawn_thread([&app, address](std::stop_token) { app.host().open_uri(address); });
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
