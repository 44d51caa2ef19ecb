// qs-invoke: runs back-end commands without a display, through the same
// plugins, setup steps and router as the program.
//
//   qs-invoke [--answer open:PATH|save:PATH|cancel|ok]... [--argv ARG]...
//             [--events-ms N] [--provider ORIGIN] NAME [ARGS_JSON] [NAME [ARGS_JSON]]...
//
// --provider points the sign-in at a stand-in identity provider (its
// authorization page at ORIGIN/o/oauth2/v2/auth, its token endpoint at
// ORIGIN/token), such as a test's fake on 127.0.0.1.
//
// Each command runs once the one before it has answered; a NAME of the form
// event:EVENT sends the interface event EVENT with ARGS_JSON as its payload,
// until:EVENT waits until the back end has emitted EVENT ARGS_JSON's "count"
// times since the start (1 unless given), counting only those with its
// "payload" when it has one; hold waits for a line on the standard input (the
// caller's go-ahead, once it has seen what it waits for outside); sleep:MS
// waits that many milliseconds before the next step.
// Prints one JSON line per answer ({"command":NAME,"ok":VALUE} or {"command":NAME,"error":VALUE}),
// per event ({"event":NAME,"payload":VALUE}), per window operation
// ({"window":OP,"value":VALUE}), per dialog ({"dialog":KIND,"value":{...}})
// and per request to the system ({"system":OP,"value":VALUE}).
#include "application/assemble.hpp"
#include "authentication/auth_settings.hpp"
#include "shell/app.hpp"
#include "shell/headless_host.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex print_mutex;

void print(const qs::Json& line) {
  std::lock_guard lock(print_mutex);
  std::cout << line.dump(-1, ' ', false, qs::Json::error_handler_t::replace) << std::endl;
}

// Every event emitted so far, for until:EVENT.
class Emitted {
 public:
  void add(const std::string& name, const qs::Json& payload) {
    {
      std::lock_guard lock(mutex_);
      seen_.emplace_back(name, payload);
    }
    changed_.notify_all();
  }
  // Waits until `name` has been emitted `count` times (with `payload`, unless it is absent).
  void wait(const std::string& name, const qs::Json& args) {
    const std::size_t count = args.value("count", std::size_t{1});
    const bool any = !args.contains("payload");
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      std::size_t n = 0;
      for (const auto& [seen, payload] : seen_)
        if (seen == name && (any || payload == args["payload"])) ++n;
      return n >= count;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, qs::Json>> seen_;  // guarded by mutex_
};

[[noreturn]] void usage(const std::string& why) {
  std::cerr << "qs-invoke: " << why << "\n"
            << "usage: qs-invoke [--answer open:PATH|save:PATH|cancel|ok]... [--argv ARG]... [--events-ms N] "
               "[--provider ORIGIN] "
               "NAME [ARGS_JSON] [NAME [ARGS_JSON]]...\n";
  std::exit(2);
}

bool is_json_start(const std::string& a) {
  return !a.empty() && (a[0] == '{' || a[0] == '[' || a[0] == '"' || a == "true" || a == "false" || a == "null" ||
                        (a[0] == '-' && a.size() > 1 && a[1] >= '0' && a[1] <= '9') || (a[0] >= '0' && a[0] <= '9'));
}

struct Step {
  std::string name;
  qs::Json args = qs::Json::object();
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> answers;
  std::vector<std::string> command_line{"quelvari-studio"};
  bool argv_given = false;
  long events_ms = 0;
  std::string provider;
  std::vector<Step> steps;

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--answer") answers.push_back(value());
    else if (a == "--argv") {
      if (!argv_given) command_line.clear();
      argv_given = true;
      command_line.push_back(value());
    } else if (a == "--events-ms") events_ms = std::stol(value());
    else if (a == "--provider") provider = value();
    else if (a.starts_with("--")) usage("unknown option " + a);
    else {
      Step step{a};
      if (i + 1 < argc && is_json_start(argv[i + 1])) {
        try {
          step.args = qs::Json::parse(argv[++i]);
        } catch (const std::exception& e) {
          usage(std::string("arguments of ") + a + " are not JSON: " + e.what());
        }
      }
      steps.push_back(std::move(step));
    }
  }

  Emitted emitted;
  qs::HeadlessHost host([&emitted](const std::string& kind, const std::string& name, const qs::Json& value) {
    if (kind == "event") {
      print({{"event", name}, {"payload", value}});
      emitted.add(name, value);
    } else {
      print({{kind, name}, {"value", value}});
    }
  });
  for (auto& a : answers) host.dialogs().add_answer(a);

  qs::App app;
  qs::assemble(app);
  app.set_command_line(command_line);
  if (!provider.empty()) {
    auto settings = qs::AuthSettings::from_build();
    settings.authorization_endpoint = provider + "/o/oauth2/v2/auth";
    settings.token_endpoint = provider + "/token";
    app.manage_new<qs::AuthSettings>(std::move(settings));
  }
  host.set_window_event_sink([&](qs::WindowEvent& event) { app.window_event(event); });

  int status = 0;
  host.dispatch([&] {
    auto launched = app.launch(host, [&]() -> qs::Result<void> {
      host.create_window("main");
      return {};
    });
    if (!launched) {
      std::cerr << "Unable to launch the application: " << launched.error() << "\n";
      status = 1;
      std::exit(1);
    }
  });
  std::thread driver([&] {
    for (auto& step : steps) {
      if (step.name.starts_with("sleep:")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(step.name.substr(6))));
        continue;
      }
      if (step.name.starts_with("until:")) {
        emitted.wait(step.name.substr(6), step.args);
        continue;
      }
      if (step.name == "hold") {
        std::string line;
        std::getline(std::cin, line);
        continue;
      }
      std::promise<void> answered;
      if (step.name.starts_with("event:")) {
        host.dispatch([&] {
          app.page_event(step.name.substr(6), step.args);
          answered.set_value();
        });
        answered.get_future().wait();
        continue;
      }
      host.dispatch([&] {
        app.invoke(step.name, step.args, "main", [&, name = step.name](bool ok, const qs::Json& v) {
          print({{"command", name}, {ok ? "ok" : "error", v}});
          answered.set_value();
        });
      });
      answered.get_future().wait();
    }
    if (events_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(events_ms));
    host.quit();
  });

  host.run();
  driver.join();
  app.shutdown();
  return status;
}
