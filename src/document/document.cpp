/*
 * Converts between paths and FileName records, sets the window title, and reads the JSON payloads
 * of the "unsaved" and "current_file" events.
 */
#include "document/document.hpp"

#include "shell/app.hpp"
#include "utf8.hpp"

namespace qs {

FileName file_name_of(const std::filesystem::path& path) {
  FileName file{orv::utf8::repaired(path.filename().native()), std::nullopt};
  // "a.qs" has no parent path, so parent stays empty; "/a.qs" gets "/".
  if (path.has_parent_path()) file.parent = orv::utf8::repaired(path.parent_path().native());
  return file;
}

std::filesystem::path path_of(const FileName& file) {
  std::filesystem::path path;
  if (file.parent) path = *file.parent;
  return path / file.file_name;
}

void set_title(App& app, const std::string& window, const std::string& name, bool unsaved_marker) {
  app.host().set_title(window, "Studio - " + name + (unsaved_marker ? "*" : ""));
  // The title bar is set even when no Title state is managed; only the kept name is skipped then.
  if (auto* title = app.try_state<Title>()) title->set(name);
}

std::optional<bool> read_unsaved_flag(std::string_view payload) {
  constexpr std::string_view space = " \t\n\r";
  auto first = payload.find_first_not_of(space);
  if (first == std::string_view::npos) return std::nullopt;
  // For " true\n", first is 1 and the last non-space is 4, so the substring (1, 4) is "true".
  payload = payload.substr(first, payload.find_last_not_of(space) - first + 1);
  if (payload == "true") return true;
  if (payload == "false") return false;
  return std::nullopt;
}

std::optional<std::string> read_current_file_name(std::string_view payload) {
  Json value = Json::parse(payload, nullptr, false);
  // Bad JSON parses as discarded, which is not a string; a JSON "" gives an empty name.
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

}  // namespace qs
