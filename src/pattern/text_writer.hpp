// The text form of the pattern records: compact JSON, as pattern files and
// the SDK's play text hold it.
//
// No space or line break; every key of a record, in declaration order; no
// value as null; each 32-bit float as its shortest decimal (float_text.hpp).
// A NaN or an infinity is written as null, which no reader takes back, so
// the writers count them: a caller that must be able to read its text again
// (saving) refuses a text with any.
#pragma once

#include "pattern/records.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

struct TextReport {
  std::size_t non_finite = 0;  // floats written as null
  TextReport& operator+=(TextReport other) {
    non_finite += other.non_finite;
    return *this;
  }
};

// Each appends the record's text to `out`.
TextReport write_pattern(const Pattern& pattern, std::string& out);
TextReport write_track(const Track& track, std::string& out);
TextReport write_sample(const Sample& sample, std::string& out);
TextReport write_file_name(const FileName& file, std::string& out);
// The value of the `gui` key: the GuiData, or null.
TextReport write_gui(const std::optional<GuiData>& gui, std::string& out);
// The same characters as write_gui, for texts built in memory.
inline void write_gui_compact(const std::optional<GuiData>& gui, std::string& out) { write_gui(gui, out); }

// A JSON string: quotation marks, backslash escapes for the quotation mark,
// the backslash and the control characters, everything else unchanged.
void append_json_string(std::string& out, std::string_view text);

// The text form of a whole pattern.
inline std::string pattern_text(const Pattern& pattern, TextReport* report = nullptr) {
  std::string out;
  TextReport r = write_pattern(pattern, out);
  if (report) *report = r;
  return out;
}

}  // namespace qs
