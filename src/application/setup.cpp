#include "application/setup.hpp"

#include "document/document.hpp"
#include "file/file_io.hpp"
#include "file/load.hpp"
#include "shell/app.hpp"

#include <filesystem>
#include <future>
#include <memory>

namespace qs {

namespace {

// The first argument, the program's own path included, that ends in ".opn".
std::optional<std::filesystem::path> launch_path(const std::vector<std::string>& command_line) {
  for (const auto& arg : command_line)
    if (arg.ends_with(".opn")) return std::filesystem::path(arg);
  return std::nullopt;
}

// The launch file, read and checked as load_file reads and checks: a file
// that does not open is no launch pattern; the file's name becomes the
// current file's as soon as it opens, even if it is then refused.
InitialPattern::Outcome read_launch_file(App& app, const std::filesystem::path& path) {
  auto* layer = app.try_state<FileLayer>();
  auto text = read_whole_file(path, layer ? layer->get() : system_files());
  if (!text && text.error().kind == FileFailure::Kind::Open) return std::nullopt;
  FileName file = file_name_of(path);
  if (auto* title = app.try_state<Title>()) title->set(file.file_name);
  if (!text) return tl::unexpected(read_failure_error(text.error()));
  auto pattern = checked_pattern(*text);
  if (!pattern) return tl::unexpected(std::move(pattern.error()));
  if (auto* known = app.try_state<KnownFiles>()) known->add(file, path);
  return InitialPattern::Launch{std::move(*pattern), std::move(file)};
}

// Start-up never waits for the launch file (a slow disk, a file that is not
// a pattern): it is read on a thread of its own, and get_pattern waits.
std::shared_future<InitialPattern::Outcome> start_reading_launch_file(App& app) {
  auto reading = std::make_shared<std::promise<InitialPattern::Outcome>>();
  auto outcome = reading->get_future().share();
  auto path = launch_path(app.command_line());
  if (!path) {
    reading->set_value(std::nullopt);
    return outcome;
  }
  // A task that never runs drops the promise: get_pattern then fails
  // instead of waiting for ever.
  app.runtime().spawn_thread([&app, reading, path = *path](std::stop_token) {
    try {
      reading->set_value(read_launch_file(app, path));
    } catch (...) {
      reading->set_exception(std::current_exception());
    }
  });
  return outcome;
}

// The main window's title: the current file's name, "Untitled.opn" without
// one, marked while there are unsaved changes.
void show_title(App& app, std::string name, bool unsaved) {
  if (name.empty()) name = "Untitled.opn";
  set_title(app, "main", name, unsaved);
}

// Runs on the window thread as each event arrives, so the flag is stored in
// the order the interface set it, before any later close reads it.
void on_unsaved(App& app, const std::string& payload) {
  auto flag = read_unsaved_flag(payload);
  if (!flag) return;
  if (auto* unsaved = app.try_state<Unsaved>()) unsaved->value.store(*flag);
  std::string name;
  if (auto* title = app.try_state<Title>()) name = title->get();
  show_title(app, std::move(name), *flag);
}

// The interface's current file changed (an open, a save, a new file, or the
// undo or redo of one): the title follows, on the window thread and in the
// order of the "unsaved" events beside it.
void on_current_file(App& app, const std::string& payload) {
  auto name = read_current_file_name(payload);
  if (!name) return;
  auto* unsaved = app.try_state<Unsaved>();
  show_title(app, std::move(*name), unsaved && unsaved->value.load());
}

}  // namespace

void application_setup(App& app) {
  app.manage_new<InitialPattern>(InitialPattern{start_reading_launch_file(app)});
  app.listen("unsaved", [&app](const std::string& payload) { on_unsaved(app, payload); });
  app.listen("current_file", [&app](const std::string& payload) { on_current_file(app, payload); });
}

}  // namespace qs
