#include "window/plugin.hpp"

#include "application/states.hpp"
#include "shell/app.hpp"
#include "window/exit_question.hpp"

#include <atomic>
#include <memory>

namespace qs {

namespace {

// Asks before discarding unsaved changes; true when the window may close.
bool may_close(App& app, const std::string& window) {
  auto* unsaved = app.try_state<Unsaved>();
  if (unsaved == nullptr || !unsaved->value.load()) return true;
  return app.host().message_box(exit_question(window));
}

Answer drag(Call& call) {
  call.app().host().start_drag(call.window());
  return ok();
}

Answer close(Call& call) {
  if (may_close(call.app(), call.window())) call.app().host().close(call.window());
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
// discarding them. One question at a time.
void on_window_event(const std::shared_ptr<std::atomic<bool>>& asking, App& app, WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::Kind::Resized:
      app.emit("resized", nullptr);
      break;
    case WindowEvent::Kind::CloseRequested: {
      if (event.window != "main") break;
      auto* unsaved = app.try_state<Unsaved>();
      if (unsaved == nullptr || !unsaved->value.load()) break;
      event.prevent_close = true;
      if (asking->exchange(true)) break;
      app.runtime().spawn([&app, asking, window = event.window](std::stop_token) {
        if (may_close(app, window)) app.host().close(window);
        asking->store(false);
      });
      break;
    }
    case WindowEvent::Kind::Destroyed:
      break;
  }
}

}  // namespace

Plugin window_plugin() {
  auto asking = std::make_shared<std::atomic<bool>>(false);
  return Plugin{
      .name = "window",
      .commands =
          {
              {"drag", Mode::Sync, drag},
              {"close", Mode::Async, close},
              {"minimize", Mode::Async, minimize},
              {"maximize", Mode::Async, maximize},
              {"unmaximize", Mode::Async, unmaximize},
              {"check_size", Mode::Async, check_size},
          },
      .on_window_event = [asking](App& app, WindowEvent& event) { on_window_event(asking, app, event); },
  };
}

}  // namespace qs
