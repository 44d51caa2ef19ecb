// qs-pattern: the pattern reader and writers from the command line.
//
//   qs-pattern canon < FILE   prints the text form of what it read, exactly
//                             as a save would write it (no line break after)
//   qs-pattern value < FILE   prints the value form, one line
//
// A text the reader refuses prints the refusal ("missing field `speed` at
// line 1 column 80") and a line break, with exit status 1. A pattern holding
// a value beyond the 32-bit range prints its text with null there and exits
// with status 3, as saving would refuse it.
#include "pattern/text_reader.hpp"
#include "pattern/text_writer.hpp"
#include "pattern/value_form.hpp"

#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  std::string mode = argc == 2 ? argv[1] : "";
  if (mode != "canon" && mode != "value") {
    std::cerr << "usage: qs-pattern canon|value < FILE\n";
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
