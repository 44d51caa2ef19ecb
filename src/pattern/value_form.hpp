// The value form of the pattern records: JSON value trees, as command
// arguments arrive and command answers leave.
//
// The same objects and keys as the text form. A 32-bit float becomes the
// 64-bit number equal to it (2.423125f reaches the interface as
// 2.4231250286102295); NaN and the infinities become null. Readers take a
// record as an object or as an array of its fields in declaration order,
// skip keys the record does not have, and refuse with the same texts as the
// text form, without a position.
#pragma once

#include "pattern/records.hpp"
#include "shell/json.hpp"
#include "shell/value.hpp"

namespace qs {

Json pattern_to_value(const Pattern& pattern);
Json file_name_to_value(const FileName& file);

Result<Pattern> pattern_from_value(const Json& value);
Result<FileName> file_name_from_value(const Json& value);

// So that commands take them as arguments: call.arg<Pattern>("pattern").
template <>
struct ValueReader<Pattern> {
  static Result<Pattern> read(const Json& value) { return pattern_from_value(value); }
};
template <>
struct ValueReader<FileName> {
  static Result<FileName> read(const Json& value) { return file_name_from_value(value); }
};

}  // namespace qs
