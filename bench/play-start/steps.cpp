// The back-end steps of a play, timed on one pattern in this process, the way
// the program runs them now and the way it ran them before (the pattern as a
// value in the message, the SDK's document reader), medians of RUNS:
//
//   bench-play-start-steps PATTERN_FILE RUNS SDK_TEXT_OUT
//
// The page's text of the pattern is taken to be its value form written out
// (the numbers the page holds after opening the file). Prints one JSON object;
// writes the pattern text the SDK gets to SDK_TEXT_OUT (the floor plays it).
#include "pattern/text_reader.hpp"
#include "pattern/text_writer.hpp"
#include "pattern/value_form.hpp"
#include "sdk/playback.hpp"

#include "pattern/pattern.hpp"
#include "reference/reader.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using qs::Json;

double median_ms(int runs, const std::function<void()>& fn) {
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    fn();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

Json message(Json pattern) {
  return {{"kind", "invoke"},
          {"name", "plugin:sdk|play"},
          {"args", {{"pattern", std::move(pattern)}, {"start", 0}}},
          {"key", "00112233445566778899aabbccddeeff"}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PATTERN_FILE RUNS SDK_TEXT_OUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int runs = std::max(1, std::atoi(argv[2]));
  auto record = qs::read_pattern(file);
  if (!record) {
    std::fprintf(stderr, "%s: %s\n", argv[1], record.error().text().c_str());
    return 1;
  }
  const Json value = qs::pattern_to_value(*record);
  const std::string page_text = value.dump();
  // Now the pattern's text comes beside the message (or as a request's body), and the message names it.
  Json lifted_message = message(nullptr);
  lifted_message["args"].erase("pattern");
  lifted_message["lifted"] = {"pattern"};
  const std::string message_now = lifted_message.dump();
  const std::string message_before = message(value).dump();
  const std::string sdk_text = qs::pattern_text(qs::prepare_for_play(*record));
  std::ofstream(argv[3], std::ios::binary) << sdk_text;

  int failures = 0;
  Json parsed_now, parsed_before;
  const double bridge_now = median_ms(runs, [&] {
    parsed_now = Json::parse(message_now);
    parsed_now["args"]["pattern"] = page_text;
  });
  const double bridge_before = median_ms(runs, [&] { parsed_before = Json::parse(message_before); });
  const double back_end_now = median_ms(runs, [&] {
    auto read = qs::read_pattern(parsed_now["args"]["pattern"].get_ref<const std::string&>(),
                                 qs::FloatRounding::ThroughDouble);
    if (!read) ++failures;
    else if (qs::pattern_text(qs::prepare_for_play(std::move(*read))).size() != sdk_text.size()) ++failures;
  });
  const double back_end_before = median_ms(runs, [&] {
    auto read = qs::pattern_from_value(parsed_before["args"]["pattern"]);
    if (!read) ++failures;
    else if (qs::pattern_text(qs::prepare_for_play(std::move(*read))).size() != sdk_text.size()) ++failures;
  });
  const double sdk_now = median_ms(runs, [&] {
    std::shared_ptr<orv::Pattern> p;
    if (orv::makePattern(sdk_text, p) != 0) ++failures;
  });
  const double sdk_before = median_ms(runs, [&] {
    std::shared_ptr<orv::Pattern> p;
    if (orv::reference::makePattern(sdk_text, p) != 0) ++failures;
  });
  Json out = {{"page_text_bytes", page_text.size()},
              {"message_bytes", message_now.size()},
              {"sdk_text_bytes", sdk_text.size()},
              {"bridge_parse_ms", bridge_now},
              {"bridge_parse_before_ms", bridge_before},
              {"back_end_play_ms", back_end_now},
              {"back_end_play_before_ms", back_end_before},
              {"sdk_load_ms", sdk_now},
              {"sdk_load_before_ms", sdk_before},
              {"failures", failures}};
  std::printf("%s\n", out.dump().c_str());
  return failures == 0 ? 0 : 1;
}
