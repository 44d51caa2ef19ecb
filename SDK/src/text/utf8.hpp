#pragma once
// UTF-8 for text that comes from outside (pattern files, paths, device
// texts): strict decoding, repair and encoding. Shared by the SDK and the
// back end, so that both read and write text the same way.

#include <cstddef>
#include <string>
#include <string_view>

namespace orv::utf8 {

// Length of the longest prefix of `bytes` that is valid UTF-8 (the whole
// length when it is all valid). Overlong forms, surrogates and code points
// above U+10FFFF are invalid.
std::size_t validPrefix(std::string_view bytes);

inline bool isValid(std::string_view bytes) { return validPrefix(bytes) == bytes.size(); }

// The text with every maximal invalid subsequence replaced by U+FFFD.
std::string repaired(std::string_view bytes);

// Appends `codePoint` encoded; a surrogate or a value above U+10FFFF is
// written as U+FFFD.
void append(std::string& out, char32_t codePoint);

}  // namespace orv::utf8
