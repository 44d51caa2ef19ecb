// The shell's command-line switches. They are test switches: only
// development and test builds take them (the build setting QS_TEST_SWITCHES).
#pragma once

#include "shell/json.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qs::gtk {

struct Options {
  // Driven by WebDriver: no window at start; the automation session asks
  // for the main view.
  bool automation = false;
  // Answers dialogs from this file (one answer a line) instead of asking.
  std::optional<std::filesystem::path> dialog_answers;
};

struct CommandLine {
  Options options;
  std::vector<std::string> rest;  // for the setup step: the program's path and the launch file
};

// Takes --automation and --dialog-answers FILE out of the command line
// (args[0] is the program's path). When `test_switches` is false (a build
// without them), either switch is an error that names it.
Result<CommandLine> take_switches(const std::vector<std::string>& args, bool test_switches);

}  // namespace qs::gtk
