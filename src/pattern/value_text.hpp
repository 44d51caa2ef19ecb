// The value form of the pattern records written straight as JSON text, in
// one pass over the records: the same characters as
// pattern_to_value(pattern).dump() (value_form.hpp), without the value tree.
// A 32-bit float is written as the 64-bit number equal to it (2.423125f as
// 2.4231250286102295), NaN and the infinities as null, and a string that is
// no valid UTF-8 with U+FFFD for each bad byte, as the answers' dump has it.
#pragma once

#include "pattern/records.hpp"

#include <string>

namespace qs {

// Each appends the record's value text to `out`.
void write_pattern_value(const Pattern& pattern, std::string& out);
void write_file_name_value(const FileName& file, std::string& out);

}  // namespace qs
