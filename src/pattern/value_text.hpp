// The value form of the pattern records written straight as JSON text, in
// one pass over the records: the same value as pattern_to_value(pattern)
// (value_form.hpp) dumped, without the value tree. A 32-bit float is written
// as the 64-bit number equal to it (2.423125f as 2.4231250286102295), NaN and
// the infinities as null, a string that is no valid UTF-8 with U+FFFD where
// the dump puts it. The text is ASCII: a character beyond it is written as a
// \u escape. The page's string of the text then holds 8-bit characters;
// one wider character anywhere would make the whole string 16-bit, twice the
// bytes to carry across and to read. Of a pattern whose texts are ASCII, the
// text is the dump's, character for character.
#pragma once

#include "pattern/records.hpp"

#include <string>

namespace qs {

// Each appends the record's value text to `out`.
void write_pattern_value(const Pattern& pattern, std::string& out);
void write_file_name_value(const FileName& file, std::string& out);

}  // namespace qs
