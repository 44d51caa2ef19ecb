// Dialog answers given by a script instead of a person: the headless shell
// of tests and tools, and the GTK shell in automation mode.
//
// An answer is one of "ok", "cancel", "open:PATH", "save:PATH". Answers are
// taken in order; with none left, every dialog is cancelled. A source file,
// when set, is read again before each dialog, and its first line is taken
// and removed, so a test can queue answers while the program runs.
#pragma once

#include "shell/host.hpp"

#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace qs {

class ScriptedDialogs {
 public:
  // Called with the kind ("message", "open", "save") and what was asked.
  using Observer = std::function<void(const std::string& kind, const std::string& title, const std::string& text)>;

  void add_answer(std::string answer);
  void set_answer_file(std::filesystem::path file);
  void set_observer(Observer observer);

  bool message_box(const MessageBox& box);
  std::optional<std::filesystem::path> pick_open_file(const FileDialog& dialog);
  std::optional<std::filesystem::path> pick_save_file(const FileDialog& dialog);

 private:
  std::string next();

  std::mutex mutex_;  // guards all members
  std::deque<std::string> answers_;
  std::optional<std::filesystem::path> file_;
  Observer observer_;
};

}  // namespace qs
