/*
 * Routes each invoke by name to the application's or a plugin's command table, runs sync commands
 * on the calling thread and async ones on the run time, and turns every outcome into one reply.
 * answer maps exceptions, error results and text-written answers to a reply, and OnceReply makes
 * an async task that is dropped unrun still answer. launch runs the plugin setups in name order,
 * then the window, the setup step and the update check; shutdown stops the run time before the
 * plugin teardowns run in reverse order.
 */
#include "shell/app.hpp"

#include <exception>

namespace qs {

// Args that are not an object, such as an array or null, give null for every key, so callers need
// not check the type first.
const Json* Call::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

// answer catches the Refusal and replies not ok with exactly this text.
void Call::refuse_arg(std::string_view key, const std::string& reason) const {
  throw Refusal("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason);
}

void Call::refuse_state(std::string_view param) const {
  throw Refusal("state not managed for field `" + std::string(param) + "` on command `" + command_ +
                "`. You must call `.manage()` before using this command");
}

App::App() = default;
App::~App() { shutdown(); }

void App::add_plugin(Plugin plugin) { plugins_.push_back(std::move(plugin)); }
void App::set_commands(CommandTable commands) { commands_ = std::move(commands); }
void App::set_setup(std::function<void(App&)> setup) { setup_ = std::move(setup); }
void App::set_update_check(std::function<void(App&, std::stop_token)> check) { update_check_ = std::move(check); }

// call_once lets the first caller on any thread create the run time; every later call returns that
// same one.
Runtime& App::runtime() {
  std::call_once(runtime_once_, [&] { runtime_ = std::make_unique<Runtime>(); });
  return *runtime_;
}

// May run twice, once explicitly and again from the destructor: the run time's shutdown is called
// each time, but the exchange lets the teardowns run only on the first call.
void App::shutdown() {
  if (runtime_) runtime_->shutdown();
  if (!torn_down_.exchange(true))
    for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it)
      if (it->teardown) it->teardown(*this);
}

Result<void> App::launch(Host& host, const std::function<Result<void>()>& create_main_window) {
  // Setting host_ first lets emits made during the setup steps reach the host.
  host_ = &host;
  // Plugins are held by name, so their setup steps run in name order and
  // none may rely on another's.
  std::map<std::string, const Plugin*> by_name;
  // emplace keeps the first plugin of a repeated name, so a later plugin with the same name never
  // has its setup run.
  for (const auto& p : plugins_) by_name.emplace(p.name, &p);
  for (const auto& [name, plugin] : by_name) {
    if (!plugin->setup) continue;
    if (auto r = plugin->setup(*this); !r)
      return unexpected("failed to initialize plugin `" + name + "`: " + r.error());
  }
  if (auto r = create_main_window(); !r) return r;
  if (setup_) setup_(*this);
  // Run as an ordinary run-time task, so the run time's shutdown reaches it through its stop
  // token.
  if (update_check_) runtime().spawn([this](std::stop_token stop) { update_check_(*this, stop); });
  return {};
}

const Plugin* App::find_plugin(std::string_view name) const {
  for (const auto& p : plugins_)
    if (p.name == name) return &p;
  return nullptr;
}

std::optional<std::string> App::serve_bytes(std::string_view path) const {
  for (const auto& p : plugins_)
    for (const auto& route : p.byte_routes) {
      std::string head = "/" + route.prefix + "/";
      // Plugins and routes are tried in order and the first matching prefix wins, even when its
      // serve returns nothing; prefix "x" with path "/x/a/b" serves "a/b".
      if (path.starts_with(head)) return route.serve(path.substr(head.size()));
    }
  return std::nullopt;
}

void App::invoke(std::string_view name, Json args, std::string window, ReplyFn reply, TextReplyFn text_reply) {
  static constexpr std::string_view prefix = "plugin:";
  const CommandTable* table = &commands_;
  std::string_view command = name;
  if (name.starts_with(prefix)) {
    auto rest = name.substr(prefix.size());
    auto bar = rest.find('|');
    auto plugin_name = rest.substr(0, bar);
    // "plugin:sdk|play" gives plugin "sdk" and command "play"; without a bar the command is empty
    // and is looked up as such.
    command = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
    const Plugin* plugin = find_plugin(plugin_name);
    if (plugin == nullptr) {
      reply(false, "plugin " + std::string(plugin_name) + " not found");
      return;
    }
    table = &plugin->commands;
  }
  for (const auto& c : *table) {
    if (c.name == command) {
      // command views into `name`, which lives only for this call, so Call gets its own string.
      run_command(c, Call(std::string(command), std::move(args), std::move(window), *this),
                  {std::move(reply), std::move(text_reply)});
      return;
    }
  }
  // Also reached when the plugin was found but has no command of that name.
  reply(false, "command " + std::string(command) + " not found");
}

namespace {
// Without a text_reply, an answer written as text is read back into its value.
void answer(const Body& body, Call& call, const ReplyFn& reply, const TextReplyFn& text_reply) {
  Answer result;
  try {
    result = body(call);
  } catch (const Refusal& refusal) {
    reply(false, refusal.what());
    return;
  } catch (const std::exception& e) {
    reply(false, std::string("command ") + call.command() + " failed: " + e.what());
    return;
  } catch (...) {
    reply(false, std::string("command ") + call.command() + " failed");
    return;
  }
  if (!result) {
    reply(false, result.error());
    return;
  }
  // An answer written as text takes precedence over the returned value.
  auto& written = call.written();
  if (!written) {
    reply(true, *result);
  } else if (text_reply) {
    text_reply(std::move(*written));
  } else {
    // Parsing without exceptions marks malformed text as discarded instead of throwing.
    Json value = Json::parse(*written, nullptr, false);
    if (value.is_discarded()) reply(false, std::string("command ") + call.command() + " failed: its answer is no JSON");
    else reply(true, value);
  }
}

// Answers an invoke whose task was dropped before it ran (the run time was
// shutting down), so that no promise is left unsettled.
struct OnceReply {
  ReplyFn reply;
  TextReplyFn text_reply;
  std::string command;
  std::atomic<bool> done{false};
  void operator()(bool ok, const Json& value) {
    // The exchange lets only the first of reply and text reach the caller.
    if (!done.exchange(true)) reply(ok, value);
  }
  void text(std::string written) {
    if (!done.exchange(true)) text_reply(std::move(written));
  }
  ~OnceReply() {
    // Runs when the last shared owner goes: a task that ran has already answered, so only a task
    // dropped before it ran sends this.
    if (!done.load()) reply(false, "command " + command + " was cancelled");
  }
};
}  // namespace

void App::run_command(const Command& command, Call call, Replies replies) {
  // A sync command runs and answers on the invoking thread, before invoke returns.
  if (command.mode == Mode::Sync) {
    answer(command.body, call, replies.value, replies.text);
    return;
  }
  auto once = std::make_shared<OnceReply>();
  once->reply = std::move(replies.value);
  once->text_reply = std::move(replies.text);
  once->command = call.command();
  // The task holds `once` by shared_ptr, so it outlives run_command and its destructor fires only
  // when the task is run or discarded.
  runtime().spawn([body = command.body, call = std::move(call), once](std::stop_token stop) mutable {
    call.set_stop_token(std::move(stop));
    TextReplyFn text;
    // text stays empty when no text_reply was given, so answer then parses a written answer back
    // into a value.
    if (once->text_reply) text = [&](std::string written) { once->text(std::move(written)); };
    answer(body, call, [&](bool ok, const Json& v) { (*once)(ok, v); }, text);
  });
}

void App::emit(std::string_view event, const Json& payload) {
  // Before launch sets the host, events are dropped; invalid UTF-8 in strings is replaced rather
  // than making dump throw.
  if (host_) host_->emit_to_pages(event, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void App::listen(std::string event, Listener listener) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.emplace(std::move(event), std::move(listener));
}

void App::page_event(const std::string& event, const Json& payload) {
  // Listeners are copied under the lock and called after it is released, so a listener may call
  // listen without blocking on listeners_mutex_.
  std::vector<Listener> matching;
  {
    std::lock_guard lock(listeners_mutex_);
    auto [first, last] = listeners_.equal_range(event);
    for (auto it = first; it != last; ++it) matching.push_back(it->second);
  }
  const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  for (auto& l : matching) {
    try {
      l(text);
    } catch (...) {
      // A listener's failure must not reach the web view's callback.
    }
  }
  // After the back end's listeners, the same event goes on to every page.
  emit(event, payload);
}

void App::window_event(WindowEvent& event) {
  // Each plugin's handler runs in the order the plugins were added.
  for (const auto& p : plugins_)
    if (p.on_window_event) p.on_window_event(*this, event);
}

}  // namespace qs
