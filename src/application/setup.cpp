#include "application/setup.hpp"

#include "document/states.hpp"
#include "document/window_title.hpp"
#include "file/file_io.hpp"
#include "file/file_name.hpp"
#include "file/known_files.hpp"
#include "pattern/text_reader.hpp"
#include "shell/app.hpp"

#include <filesystem>

namespace qs {

namespace {

// The first argument, the program's own path included, that ends in ".opn".
std::optional<std::filesystem::path> launch_path(const std::vector<std::string>& command_line) {
  for (const auto& arg : command_line)
    if (arg.ends_with(".opn")) return std::filesystem::path(arg);
  return std::nullopt;
}

// The launch pattern, when its file opens and reads; the file's name
// becomes the current file's as soon as it opens, even if it then fails.
std::optional<InitialPattern::Launch> read_launch_file(App& app) {
  auto path = launch_path(app.command_line());
  if (!path) return std::nullopt;
  auto text = read_whole_file(*path);
  if (!text && text.error().kind == FileFailure::Kind::Open) return std::nullopt;
  FileName file = file_name_of(*path);
  if (auto* title = app.try_state<Title>()) title->set(file.file_name);
  if (!text) return std::nullopt;
  auto pattern = read_pattern(*text);
  if (!pattern) return std::nullopt;
  if (auto* known = app.try_state<KnownFiles>()) known->add(file, *path);
  return InitialPattern::Launch{std::move(*pattern), std::move(file)};
}

// Runs on the window thread as each event arrives, so the flag is stored in
// the order the interface set it, before any later close reads it.
void on_unsaved(App& app, const std::string& payload) {
  auto flag = read_unsaved_flag(payload);
  if (!flag) return;
  if (auto* unsaved = app.try_state<Unsaved>()) unsaved->value.store(*flag);
  std::string name;
  if (auto* title = app.try_state<Title>()) name = title->get();
  if (name.empty()) name = "Untitled.opn";
  set_title(app, "main", name, *flag);
}

}  // namespace

void application_setup(App& app) {
  app.manage_new<InitialPattern>(InitialPattern{read_launch_file(app)});
  app.listen("unsaved", [&app](const std::string& payload) { on_unsaved(app, payload); });
}

}  // namespace qs
