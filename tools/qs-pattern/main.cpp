// qs-pattern: the pattern reader and writers from the command line.
//
//   qs-pattern canon < FILE   prints the text form of what it read, exactly
//                             as a save would write it (no line break after)
//   qs-pattern value < FILE   prints the value form, one line
//   qs-pattern sent < LINES   for each line {"command":"save_file"|"play",
//                             "pattern":VALUE}, a pattern as the interface
//                             sends it, prints "ok" or the refusal: the
//                             argument's reading; for save_file also the text
//                             it would write and the loader's checks of it
//
// A text the reader refuses prints the refusal ("missing field `speed` at
// line 1 column 80") and a line break, with exit status 1. A pattern holding
// a value beyond the 32-bit range prints its text with null there and exits
// with status 3, as saving would refuse it.
#include "file/load.hpp"
#include "file/save.hpp"
#include "pattern/text_reader.hpp"
#include "pattern/text_writer.hpp"
#include "pattern/value_form.hpp"

#include <iostream>
#include <iterator>
#include <string>

namespace {

// What the back end answers a pattern sent with the command: "ok" or why not.
std::string refusal_of_sent(const std::string& line) {
  auto sent = qs::Json::parse(line, nullptr, false);
  if (sent.is_discarded() || !sent.is_object() || !sent.contains("pattern")) return "not a sent pattern: " + line;
  auto pattern = qs::pattern_from_value(sent["pattern"]);
  if (!pattern) return pattern.error();
  if (sent.value("command", "") != "save_file") return "ok";
  auto text = qs::saved_text(std::move(*pattern));
  if (!text) return text.error().dump();
  auto loaded = qs::checked_pattern(*text);
  return loaded ? "ok" : loaded.error().dump();
}

int sent() {
  for (std::string line; std::getline(std::cin, line);) std::cout << refusal_of_sent(line) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc == 2 ? argv[1] : "";
  if (mode == "sent") return sent();
  if (mode != "canon" && mode != "value") {
    std::cerr << "usage: qs-pattern canon|value < FILE, or qs-pattern sent < LINES\n";
    return 2;
  }
  std::cin >> std::noskipws;
  std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  auto pattern = qs::read_pattern(text);
  if (!pattern) {
    std::cout << pattern.error().text() << "\n";
    return 1;
  }
  if (mode == "value") {
    std::cout << qs::pattern_to_value(*pattern).dump() << "\n";
    return 0;
  }
  qs::TextReport report;
  std::cout << qs::pattern_text(*pattern, &report);
  if (report.non_finite > 0) {
    std::cerr << "qs-pattern: " << report.non_finite << " value(s) beyond the 32-bit range written as null\n";
    return 3;
  }
  return 0;
}
