// UTF-8 checks for text that comes from outside: pattern files and paths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qs {

// Length of the longest prefix of `bytes` that is valid UTF-8 (the whole
// length when it is all valid). Overlong forms, surrogates and code points
// above U+10FFFF are invalid.
std::size_t valid_utf8_prefix(std::string_view bytes);

inline bool is_valid_utf8(std::string_view bytes) { return valid_utf8_prefix(bytes) == bytes.size(); }

// The text with every maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace qs
