/*
 * Answers the shell's dialogs from a script. Each dialog first reports what it asked to the
 * observer, then takes one answer from next(). next() prefers the first line of the answer file
 * and falls back to the queued answers. Every public method holds mutex_ while it runs, and next()
 * relies on its callers holding it.
 */
#include "shell/scripted_dialogs.hpp"

#include <fstream>
#include <sstream>

namespace qs {

void ScriptedDialogs::add_answer(std::string answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

void ScriptedDialogs::set_answer_file(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
}

void ScriptedDialogs::set_observer(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

// Callers must hold mutex_. The file is read whole and rewritten without its first line, so a line
// a test appends between dialogs is taken at a later dialog. An empty or unreadable file falls
// through to the queue, and an empty queue gives "cancel".
std::string ScriptedDialogs::next() {
  if (file_) {
    std::ifstream in(*file_);
    std::string first, line;
    std::ostringstream rest;
    bool have_first = false;
    while (std::getline(in, line)) {
      if (!have_first) {
        first = line;
        have_first = true;
      } else {
        rest << line << '\n';
      }
    }
    in.close();
    if (have_first) {
      // Writing back only the remaining lines consumes the answer; a one-line file is left empty.
      std::ofstream(*file_, std::ios::trunc) << rest.str();
      return first;
    }
  }
  if (answers_.empty()) return "cancel";
  std::string a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

bool ScriptedDialogs::message_box(const MessageBox& box) {
  std::lock_guard lock(mutex_);
  if (observer_) observer_("message", box.title, box.text);
  // An Ok-only box still consumes an answer, which keeps the script in step with the sequence of
  // dialogs, but any answer counts as agreement.
  if (box.buttons == MessageBox::Buttons::Ok) {
    next();
    return true;
  }
  return next() == "ok";
}

std::optional<std::filesystem::path> ScriptedDialogs::pick_open_file(const FileDialog& dialog) {
  std::lock_guard lock(mutex_);
  if (observer_) observer_("open", dialog.title, dialog.file_name.value_or(""));
  auto a = next();
  // Only the matching prefix picks a file: "open:/tmp/a" gives /tmp/a, while "cancel", "ok" or a
  // "save:" answer gives nothing.
  if (a.starts_with("open:")) return std::filesystem::path(a.substr(5));
  return std::nullopt;
}

std::optional<std::filesystem::path> ScriptedDialogs::pick_save_file(const FileDialog& dialog) {
  std::lock_guard lock(mutex_);
  if (observer_) observer_("save", dialog.title, dialog.file_name.value_or(""));
  auto a = next();
  if (a.starts_with("save:")) return std::filesystem::path(a.substr(5));
  return std::nullopt;
}

}  // namespace qs
