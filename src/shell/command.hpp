// The frame every back-end command shares: its call, its answer, its table.
//
// A command body reads what it needs from the Call, in the order of its
// parameters: call.arg<T>("key"), call.optional_arg<T>("key"),
// call.state<T>("param"). The first that cannot be had throws a Refusal,
// which the router turns into the bridge's refusal text; the body does not
// go on, so a refused call changes nothing.
#pragma once

#include "shell/json.hpp"
#include "shell/value.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class App;

// A bridge refusal: its text is the failure answer, a plain string.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command's result: a JSON value, or an error value (a variant name, a
// one-key object, or a text).
using Answer = tl::expected<Json, Json>;

inline Answer ok(Json value = nullptr) { return Answer(std::move(value)); }
inline tl::unexpected<Json> fail(Json error) { return tl::unexpected<Json>(std::move(error)); }

class Call {
 public:
  Call(std::string command, Json args, std::string window, App& app)
      : command_(std::move(command)), args_(std::move(args)), window_(std::move(window)), app_(app) {}

  const std::string& command() const { return command_; }
  // Label of the window that invoked the command ("main" in practice).
  const std::string& window() const { return window_; }
  App& app() const { return app_; }
  const Json& args() const { return args_; }
  // Asks a long body (a poll, a wait) to end early: the run time is
  // shutting down. Never set for a command that runs on the window thread.
  std::stop_token stop_token() const { return stop_; }
  void set_stop_token(std::stop_token stop) { stop_ = std::move(stop); }

  // A required argument: missing, null for a non-optional type, or of the
  // wrong type or range refuses the call.
  template <class T>
  T arg(std::string_view key) const {
    const Json* value = find(key);
    if (value == nullptr) refuse_arg(key, "command " + command_ + " missing required key " + std::string(key));
    auto read = read_value<T>(*value);
    if (!read) refuse_arg(key, read.error());
    return std::move(*read);
  }

  // An optional argument: absent when the key is missing or holds null.
  template <class T>
  std::optional<T> optional_arg(std::string_view key) const {
    const Json* value = find(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    auto read = read_value<T>(*value);
    if (!read) refuse_arg(key, read.error());
    return std::move(*read);
  }

  // A shared state by type; `param` names the parameter in the refusal text.
  template <class T>
  T& state(std::string_view param) const;

  // A success answer written as JSON text by the body itself (a large one,
  // written straight from its records): the body returns what this returns.
  // The bridge sends the text as written; other callers get its value.
  Answer answer_text(std::string text) {
    written_ = std::move(text);
    return Answer(nullptr);
  }
  std::optional<std::string>& written() { return written_; }

 private:
  const Json* find(std::string_view key) const;
  [[noreturn]] void refuse_arg(std::string_view key, const std::string& reason) const;
  [[noreturn]] void refuse_state(std::string_view param) const;

  std::string command_;
  Json args_;
  std::string window_;
  App& app_;
  std::stop_token stop_;
  std::optional<std::string> written_;
};

enum class Mode {
  Sync,   // runs on the window thread and answers before the handler returns
  Async,  // runs as a task of the asynchronous run time
};

using Body = std::function<Answer(Call&)>;

struct Command {
  std::string name;
  Mode mode;
  Body body;
};

using CommandTable = std::vector<Command>;

// A window event, as the window-event hooks of plugins see it.
struct WindowEvent {
  enum class Kind { Resized, CloseRequested, Destroyed };
  std::string window;
  Kind kind;
  // For CloseRequested: a hook sets it to keep the window open (it may close
  // the window later through Host::close, which asks no hook again).
  bool prevent_close = false;
};

// Bytes the asset scheme serves under "/<prefix>/...": for numbers the page only draws, which
// travel faster as bytes than as JSON. Called on the window thread with the rest of the path;
// nothing is "not found".
struct ByteRoute {
  std::string prefix;
  std::function<std::optional<std::string>(std::string_view rest)> serve;
};

struct Plugin {
  std::string name;
  CommandTable commands;
  std::vector<ByteRoute> byte_routes;
  // Called once with the application; an error text stops the start-up.
  std::function<Result<void>(App&)> setup;
  // Called on the window thread for every event of every window.
  std::function<void(App&, WindowEvent&)> on_window_event;
  // Called once after the event loop has ended and the run time has
  // stopped, in the reverse order of registration.
  std::function<void(App&)> teardown;
};

}  // namespace qs
