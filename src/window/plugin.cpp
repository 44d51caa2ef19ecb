#include "window/plugin.hpp"

#include "document/document.hpp"
#include "shell/app.hpp"
#include "window/exit_question.hpp"

#include <atomic>
#include <memory>

namespace qs {

namespace {

// One question at a time, whether the close button, File > Exit or the
// window manager asked for it.
using Asking = std::shared_ptr<std::atomic<bool>>;

bool has_unsaved_changes(App& app) {
  auto* unsaved = app.try_state<Unsaved>();
  return unsaved != nullptr && unsaved->value.load();
}

// Closes the window, first asking when there are unsaved changes. A close
// asked for while the question is open does nothing.
void close_after_asking(App& app, const Asking& asking, const std::string& window) {
  if (!has_unsaved_changes(app)) {
    app.host().close(window);
    return;
  }
  if (asking->exchange(true)) return;
  bool ok = app.host().message_box(exit_question(window));
  asking->store(false);
  if (ok) app.host().close(window);
}

Answer drag(Call& call) {
  call.app().host().start_drag(call.window());
  return ok();
}

Answer close(const Asking& asking, Call& call) {
  close_after_asking(call.app(), asking, call.window());
  return ok();
}

Answer minimize(Call& call) {
  call.app().host().minimize(call.window());
  return ok();
}

Answer maximize(Call& call) {
  call.app().host().maximize(call.window());
  return ok();
}

Answer unmaximize(Call& call) {
  call.app().host().unmaximize(call.window());
  return ok();
}

Answer check_size(Call& call) {
  switch (call.app().host().size_state(call.window())) {
    case SizeState::Fullscreen: return ok("Fullscreen");
    case SizeState::Maximized: return ok("Maximized");
    case SizeState::Default: break;
  }
  return ok("Default");
}

// A close of the main window by the system (Alt+F4, the window manager)
// with unsaved changes asks the same question as `close` instead of
// discarding them.
void on_window_event(const Asking& asking, App& app, WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::Kind::Resized:
      app.emit("resized", nullptr);
      break;
    case WindowEvent::Kind::CloseRequested: {
      if (event.window != "main" || !has_unsaved_changes(app)) break;
      event.prevent_close = true;
      app.runtime().spawn(
          [&app, asking, window = event.window](std::stop_token) { close_after_asking(app, asking, window); });
      break;
    }
    case WindowEvent::Kind::Destroyed:
      break;
  }
}

}  // namespace

Plugin window_plugin() {
  Asking asking = std::make_shared<std::atomic<bool>>(false);
  return Plugin{
      .name = "window",
      .commands =
          {
              {"drag", Mode::Sync, drag},
              {"close", Mode::Async, [asking](Call& call) { return close(asking, call); }},
              {"minimize", Mode::Async, minimize},
              {"maximize", Mode::Async, maximize},
              {"unmaximize", Mode::Async, unmaximize},
              {"check_size", Mode::Async, check_size},
          },
      .on_window_event = [asking](App& app, WindowEvent& event) { on_window_event(asking, app, event); },
  };
}

}  // namespace qs
