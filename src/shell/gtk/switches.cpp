/*
 * Splits the command line into the two test switches and the remaining arguments, and refuses
 * either switch when the build was made without them.
 */
#include "shell/gtk/switches.hpp"

namespace qs::gtk {

Result<CommandLine> take_switches(const std::vector<std::string>& args, bool test_switches) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Index 0 is the program's path, so a path that happens to read "--automation" stays in rest.
    const bool automation = i > 0 && a == "--automation";
    if (!test_switches && (automation || (i > 0 && a == "--dialog-answers")))
      return tl::unexpected(a + " is a switch of development and test builds; this build does not take it");
    // A "--dialog-answers" that comes last, with no file after it, falls through to rest as a
    // plain argument.
    if (automation) line.options.automation = true;
    else if (i > 0 && a == "--dialog-answers" && i + 1 < args.size()) line.options.dialog_answers = args[++i];
    else line.rest.push_back(a);
  }
  return line;
}

}  // namespace qs::gtk
