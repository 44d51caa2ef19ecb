// Reading the text form: a pattern file, or any JSON text of a Pattern.
//
// Our own reader rather than a general JSON parser: it reads straight into
// the records and refuses with the exact texts the records' rules give
// ("missing field `speed`", "invalid value: integer `256`, expected u8",
// "trailing characters", ...). It also refuses invalid UTF-8 and nesting
// beyond 127 levels, and never reads past its input.
#pragma once

#include "pattern/records.hpp"

#include <tl/expected.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace qs {

// A refusal of the text form. Lines count from 1; the column is the count of
// bytes read on that line, so it points at the last byte the reader looked
// at (0 when it stopped right after a line break or at an empty input).
struct TextError {
  std::string message;
  std::size_t line = 1;
  std::size_t column = 0;
  // "<message> at line <line> column <column>"
  std::string text() const;
};

// How a number text becomes a 32-bit float: the float nearest to the decimal
// (files), or the float nearest to the 64-bit value nearest to the decimal
// (as the value form reads a number, so that a text of a value reads alike).
enum class FloatRounding { Nearest, ThroughDouble };

// What a number beyond the 32-bit range becomes: an infinity, or a refusal
// ("invalid value: floating point `1e39`, expected f32"), for texts whose
// every number must be written back as it was read.
enum class FloatOverflow { Infinity, Refuse };

tl::expected<Pattern, TextError> read_pattern(std::string_view text, FloatRounding floats = FloatRounding::Nearest,
                                              FloatOverflow overflow = FloatOverflow::Infinity);

}  // namespace qs
