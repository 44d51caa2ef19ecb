/*
 * Validates, repairs and encodes UTF-8 by hand, one sequence at a time. The helper sequence_length
 * is the only decoder: validPrefix and repaired both walk the input with it and differ only in
 * what they do at the first bad byte. validPrefix stops there, while repaired writes one
 * replacement character and skips the bytes the helper counted as the invalid subpart. append is
 * the reverse direction: it maps one code point to one to four bytes and shares no state with the
 * decoders.
 */
#include "utf8.hpp"

#include <cstdint>

namespace orv::utf8 {

namespace {

// Length of the valid sequence at the start of `s`, or 0 when the first
// byte does not begin one; `*subpart` receives how many bytes form the
// maximal invalid subpart (at least 1) in that case.
std::size_t sequence_length(const unsigned char* s, std::size_t left, std::size_t* subpart) {
  unsigned char c = s[0];
  std::size_t need;
  // Only the second byte has a narrowed range. For example, E0 needs A0..BF to rule out overlong
  // forms, ED needs 80..9F to rule out surrogates, and F4 needs 80..8F to stay at or below
  // U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) need = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    need = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *subpart = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i < need; ++i) {
    // Input that ends inside a sequence is invalid too. For example, a final E2 82 leaves i at 2,
    // so the subpart is two bytes.
    if (i >= left) break;
    unsigned char b = s[i];
    unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    if (b < l || b > h) break;
  }
  if (i == need) return need;
  *subpart = i;
  return 0;
}

}  // namespace

std::size_t validPrefix(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size(), i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      // memcpy reads eight bytes without needing them to be aligned. The mask tests the high bit
      // of every byte at once, so a word with any non-ASCII byte falls through to the per-sequence
      // decoder.
      __builtin_memcpy(&word, s + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    std::size_t subpart = 0;
    // The byte at i may still be ASCII when the word held a later non-ASCII byte. In that case the
    // length is 1 and the outer loop retries the fast path.
    std::size_t len = sequence_length(s + i, n - i, &subpart);
    if (len == 0) return i;
    i += len;
  }
  return n;
}

std::string repaired(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size(), i = 0;
  while (i < n) {
    std::size_t subpart = 0;
    std::size_t len = sequence_length(s + i, n - i, &subpart);
    if (len > 0) {
      out.append(bytes.data() + i, len);
      i += len;
    } else {
      // These three bytes are the encoding of U+FFFD, written once per maximal invalid subpart
      // rather than once per byte.
      out += "\xEF\xBF\xBD";
      i += subpart;
    }
  }
  return out;
}

void append(std::string& out, char32_t c) {
  // Replacing bad values first sends them down the three-byte branch like any other BMP code
  // point.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For example, U+20AC gives E2, then 80|02 = 82, then 80|2C = AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace orv::utf8
