// The back end's steps of an open, timed on one pattern file, medians of RUNS:
//
//   bench-open-steps PATTERN_FILE RUNS
//   bench-open-steps --durations       (the signals' durations, for making patterns)
//   bench-open-steps --answer PATTERN_FILE  (the answer's text alone, as the bridge sends it)
//
// the file read, the checks (the text read to records, the editor part completed, the
// samples checked) and the answer (its text written from the records, in the envelope the bridge
// sends).
// Prints one JSON object.
#include "effects/catalogue.hpp"
#include "file/file_io.hpp"
#include "file/load.hpp"
#include "pattern/value_text.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

double median_ms(int runs, const std::function<void()>& fn) {
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--durations") {
    qs::Json durations = qs::Json::array();
    for (int i = 0; i < 256; ++i) {
      auto signal = qs::get_signal(static_cast<std::uint8_t>(i));
      if (!signal) break;
      durations.push_back((*signal)->duration);
    }
    std::printf("%s\n", durations.dump().c_str());
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--answer") {
    auto got = qs::read_whole_file(argv[2]);
    if (!got) return 1;
    auto checked = qs::checked_pattern(*got);
    if (!checked) return 1;
    std::string answer = "{\"ok\":{\"pattern\":";
    qs::write_pattern_value(*checked, answer);
    answer += "}}";
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PATTERN_FILE RUNS\n", argv[0]);
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[2]));
  int failures = 0;
  std::string text;
  const double read_ms = median_ms(runs, [&] {
    auto got = qs::read_whole_file(argv[1]);
    if (!got) ++failures;
    else text = std::move(*got);
  });
  qs::Pattern pattern;
  const double checks_ms = median_ms(runs, [&] {
    auto checked = qs::checked_pattern(text);
    if (!checked) ++failures;
    else pattern = std::move(*checked);
  });
  std::string answer;
  const double answer_ms = median_ms(runs, [&] {
    answer = "{\"ok\":{\"pattern\":";
    qs::write_pattern_value(pattern, answer);
    answer += "}}";
  });
  qs::Json out = {{"file_bytes", text.size()},      {"answer_bytes", answer.size()}, {"file_read_ms", read_ms},
                  {"checks_ms", checks_ms},         {"answer_ms", answer_ms},        {"failures", failures}};
  std::printf("%s\n", out.dump().c_str());
  return failures == 0 ? 0 : 1;
}
