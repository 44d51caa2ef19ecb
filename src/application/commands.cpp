#include "application/commands.hpp"

#include "application/usb_access.hpp"
#include "document/document.hpp"
#include "pattern/value_text.hpp"
#include "qs/settings.hpp"
#include "shell/app.hpp"

#include <unistd.h>

namespace qs {

namespace {

// Whether the vest's hidraw nodes can be opened: as root, or through a udev
// rule; false makes the interface warn.
Answer can_use_usb(Call&) { return ok(usb_usable(::geteuid() == 0, udev_rules_folders())); }

// The browser starts on a thread of its own, so the window thread is never
// held up; whether the system took the request is not reported. The run
// time owns the thread, so it ends before the host goes away.
Answer redirect_support(Call& call) {
  std::string address = std::string(settings::support_origin) + "/support";
  App& app = call.app();
  app.runtime().spawn_thread([&app, address](std::stop_token) { app.host().open_uri(address); });
  return ok();
}

// The pattern the program was started with, with its file, or the
// FileError that refused it; every call answers the same. Waits while the
// launch file is still being read.
Answer get_pattern(Call& call) {
  const auto& outcome = call.state<InitialPattern>("state").value.get();
  if (!outcome) return fail(outcome.error());
  if (!*outcome) return ok();
  const auto& launch = **outcome;
  // Written straight from the records, as load_file's answer is.
  std::string text = "[";
  write_pattern_value(launch.pattern, text);
  text += ',';
  write_file_name_value(launch.file, text);
  text += ']';
  return call.answer_text(std::move(text));
}

// Asks before changes are discarded; blocks this task until answered.
Answer ask_continue(Call& call) {
  MessageBox box{.title = "Continue",
                 .text = "You have unsaved changes, do you want to continue? Theses changes will be lost",
                 .icon = MessageBox::Icon::Warning,
                 .buttons = MessageBox::Buttons::OkCancel};
  return ok(call.app().host().message_box(box));
}

}  // namespace

CommandTable application_commands() {
  return {
      {"can_use_usb", Mode::Sync, can_use_usb},
      {"get_pattern", Mode::Async, get_pattern},
      {"ask_continue", Mode::Async, ask_continue},
      {"redirect_support", Mode::Sync, redirect_support},
  };
}

}  // namespace qs
