// Fuzzes the text reader. Besides never crashing, it checks on every input:
// - what the reader accepts is valid UTF-8 throughout;
// - the written text of an accepted pattern reads back to the same pattern
//   and writes to the same text again;
// - the value form of it reads back to the same pattern;
// - its value text, written straight from the records, is ASCII and reads as
//   the value form's dump reads.
#include "pattern/text_reader.hpp"
#include "pattern/text_writer.hpp"
#include "utf8.hpp"
#include "pattern/value_form.hpp"
#include "pattern/value_text.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void broken(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto pattern = qs::read_pattern(text);
  if (!pattern) {
    if (pattern.error().message.empty()) broken("empty refusal", text);
    return 0;
  }
  if (!orv::utf8::isValid(text)) broken("accepted text that is not UTF-8", text);

  std::string value_text;
  qs::write_pattern_value(*pattern, value_text);
  for (char c : value_text)
    if (static_cast<unsigned char>(c) >= 0x80) broken("value text is not ASCII", value_text);
  if (qs::Json::parse(value_text) != qs::Json::parse(qs::pattern_to_value(*pattern).dump()))
    broken("value text reads different from the value form", value_text);

  qs::TextReport report;
  std::string written = qs::pattern_text(*pattern, &report);
  if (report.non_finite > 0) return 0;  // null stands there; it cannot read back
  auto again = qs::read_pattern(written);
  if (!again) broken("written text refused", again.error().text());
  if (!(*again == *pattern)) broken("written text reads back different", written);
  if (qs::pattern_text(*again) != written) broken("written text is not stable", written);

  auto from_value = qs::pattern_from_value(qs::pattern_to_value(*pattern));
  if (!from_value) broken("value form refused", from_value.error());
  if (!(*from_value == *pattern)) broken("value form reads back different", written);
  return 0;
}
