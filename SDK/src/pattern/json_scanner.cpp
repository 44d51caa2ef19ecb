/*
 * Implements the scanner as a single forward pointer p_ over the text, used in this order: begin,
 * then reading or skipping calls, then finish. Strings go through scanString, which copies runs of
 * plain ASCII in one go and hands escapes to scanEscape and non-ASCII runs to scanUtf8. scanNumber
 * keeps exact 64-bit integers and parses anything else as a double. skipValue walks nested
 * containers with the explicit stack open_ rather than recursion. Every rejection throws
 * Malformed.
 */
#include "pattern/json_scanner.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "text/utf8.hpp"

namespace orv::pattern_text {
namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Code points reaching here are at most 0x10FFFF and never a lone surrogate, because scanEscape
// builds them from four hex digits or from a checked pair. Example: 0xE9 is below 0x800, so it
// gives 0xC0|3 = 0xC3 and then 0x80|0x29 = 0xA9.
void appendCodePoint(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A float token that std::from_chars reports out of range: read by strtod in
// the C locale, which gives the infinity of an overflow and the rounded value
// (zero) of an underflow.
double outOfRange(const char* first, const char* last) {
  // The C locale is created once and reused, so strtod_l always reads '.' as the decimal point
  // whatever the process locale is.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string token(first, last);
  return strtod_l(token.c_str(), nullptr, c);
}

}  // namespace

Scanner::Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

void Scanner::begin() {
  // A leading 0xEF must begin the full three-byte mark; a text starting with any other 0xEF
  // sequence is rejected before any value is read.
  if (p_ < end_ && static_cast<unsigned char>(*p_) == 0xEF) {
    if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF)
      throw Malformed{};
    p_ += 3;
  }
  skipSpace();
}

void Scanner::finish() {
  skipSpace();
  // A NUL byte ends the text, so bytes after it are never checked.
  if (p_ != end_ && *p_ != '\0') throw Malformed{};
}

char Scanner::peek() {
  skipSpace();
  // The 0 returned at the end matches no character that callers expect, so a value cut short by
  // the end of the text ends in Malformed.
  return p_ < end_ ? *p_ : '\0';
}

// Fast path: a key of printable ASCII without escapes is returned as a view into the text itself.
// Otherwise the plain prefix is copied into keyBuffer_ and scanString resumes at the byte that
// stopped the loop. Example: for "a\nb", "a" is copied and then the escape is decoded.
std::string_view Scanner::readKey() {
  const char* start = p_;
  while (p_ < end_) {
    const auto c = static_cast<unsigned char>(*p_);
    // The length excludes the closing quotation mark, and the post-increment moves p_ past it.
    if (c == '"') return {start, static_cast<std::size_t>(p_++ - start)};
    if (c == '\\' || c < 0x20 || c >= 0x80) break;
    ++p_;
  }
  keyBuffer_.assign(start, p_);
  scanString(&keyBuffer_);
  return keyBuffer_;
}

void Scanner::scanString(std::string* out) {
  for (;;) {
    const char* run = p_;
    while (p_ < end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++p_;
    }
    if (out) out->append(run, p_);
    if (p_ == end_) throw Malformed{};
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      return;
    }
    // Control bytes below 0x20 are allowed only in escaped form.
    if (c == '\\') scanEscape(out);
    else if (c < 0x20) throw Malformed{};
    else scanUtf8(out);
  }
}

void Scanner::scanEscape(std::string* out) {
  ++p_;  // the backslash
  if (p_ == end_) throw Malformed{};
  const char c = *p_++;
  char plain;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': {
      // The remaining length is checked before reading, so exactly four hex digits are read and
      // nothing past end_ is touched.
      auto four = [this]() -> std::uint32_t {
        if (end_ - p_ < 4) throw Malformed{};
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
          const int h = hexValue(p_[k]);
          if (h < 0) throw Malformed{};
          v = v * 16 + static_cast<std::uint32_t>(h);
        }
        p_ += 4;
        return v;
      };
      std::uint32_t cp = four();
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') throw Malformed{};
        p_ += 2;
        const std::uint32_t low = four();
        if (low < 0xDC00 || low > 0xDFFF) throw Malformed{};
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
        throw Malformed{};
      }
      if (out) appendCodePoint(*out, cp);
      return;
    }
    default: throw Malformed{};
  }
  if (out) out->push_back(plain);
}

// The run of non-ASCII bytes at the scanner: whole UTF-8 sequences only, as
// the text module judges them (no byte below 0x80 continues a sequence).
void Scanner::scanUtf8(std::string* out) {
  const char* run = p_;
  while (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x80) ++p_;
  const std::string_view bytes(run, static_cast<std::size_t>(p_ - run));
  if (!utf8::isValid(bytes)) throw Malformed{};
  if (out) out->append(bytes);
}

// Called only after peek saw '-' or a digit, so *p_ is inside the text.
Scalar Scanner::scanNumber() {
  const char* start = p_;
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  std::uint64_t magnitude = 0;
  bool fits = true;
  // A leading 0 consumes only itself, so in "01" the '1' is left over and the next structural
  // check (or finish) rejects it.
  if (p_ < end_ && *p_ == '0') {
    ++p_;
  } else if (p_ < end_ && isDigit(*p_)) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; p_ < end_ && isDigit(*p_); ++p_) {
      const auto d = static_cast<std::uint64_t>(*p_ - '0');
      // magnitude*10 + d fits exactly when magnitude <= (max - d) / 10. For 2^64 =
      // 18446744073709551616, the last step has magnitude 1844674407370955161 above (max - 6) / 10
      // = 1844674407370955160, so fits becomes false and the token is read as a float.
      if (fits && magnitude <= (kMax - d) / 10) magnitude = magnitude * 10 + d;
      else fits = false;
    }
  } else {
    throw Malformed{};
  }
  bool integral = true;
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_ || !isDigit(*p_)) throw Malformed{};
    while (p_ < end_ && isDigit(*p_)) ++p_;
    integral = false;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_ || !isDigit(*p_)) throw Malformed{};
    while (p_ < end_ && isDigit(*p_)) ++p_;
    integral = false;
  }

  Scalar s;
  if (integral && fits) {
    if (!negative) {
      s.kind = Scalar::Kind::Unsigned;
      s.u = magnitude;
      return s;
    }
    // Negative magnitudes up to 2^63 fit int64, and exactly 2^63 maps straight to the minimum
    // because negating it as an int64 would overflow. "-0" gives Integer 0, and larger negative
    // magnitudes become floats.
    constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
    if (magnitude <= kMinMagnitude) {
      s.kind = Scalar::Kind::Integer;
      s.i = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                       : -static_cast<std::int64_t>(magnitude);
      return s;
    }
  }
  double value = 0;
  // from_chars reads the whole token, sign included. A token out of range goes to outOfRange,
  // where an overflow yields infinity (rejected just below) and an underflow yields zero.
  const auto [last, ec] = std::from_chars(start, p_, value);
  if (ec != std::errc{} || last != p_) value = outOfRange(start, p_);
  if (!std::isfinite(value)) throw Malformed{};
  s.kind = Scalar::Kind::Float;
  s.d = value;
  return s;
}

void Scanner::scanLiteral(std::string_view rest) {
  if (static_cast<std::size_t>(end_ - p_) < rest.size() || std::string_view(p_, rest.size()) != rest)
    throw Malformed{};
  p_ += rest.size();
}

Scalar Scanner::readScalar() {
  Scalar s;
  switch (peek()) {
    case 't':
      scanLiteral("true");
      s.kind = Scalar::Kind::Boolean;
      s.b = true;
      return s;
    case 'f':
      scanLiteral("false");
      s.kind = Scalar::Kind::Boolean;
      s.b = false;
      return s;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': return scanNumber();
    default:
      // null, strings, arrays and objects are checked and dropped here, so the caller only learns
      // their kind.
      skipValue();
      s.kind = Scalar::Kind::Other;
      return s;
  }
}

// open_ holds one entry per container entered and not yet closed. After each value, the inner loop
// either closes containers or takes a comma (plus, inside an object, the next key and colon), so
// the top of the outer loop always faces a value. Example: [1,{"a":[]}] pushes '[' and '{'; the
// inner [] is closed on the spot, and the two closers then pop both entries.
void Scanner::skipValue() {
  open_.clear();
  for (;;) {
    // A value.
    switch (peek()) {
      case '{':
        ++p_;
        // Empty containers are closed at once and never pushed.
        if (peek() == '}') {
          ++p_;
          break;
        }
        open_.push_back('{');
        // An object's first key and its colon are read and dropped here, so the outer switch next
        // sees the member's value.
        if (peek() != '"') throw Malformed{};
        ++p_;
        scanString(nullptr);
        if (peek() != ':') throw Malformed{};
        ++p_;
        continue;
      case '[':
        ++p_;
        if (peek() == ']') {
          ++p_;
          break;
        }
        open_.push_back('[');
        continue;
      case '"':
        ++p_;
        scanString(nullptr);
        break;
      case 't': scanLiteral("true"); break;
      case 'f': scanLiteral("false"); break;
      case 'n': scanLiteral("null"); break;
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': scanNumber(); break;
      default: throw Malformed{};
    }
    // After a value: close what ends here, then go on to the next value.
    for (;;) {
      // An empty stack after a value means the whole skipped value has ended.
      if (open_.empty()) return;
      const char c = peek();
      if (c == ',') {
        ++p_;
        if (open_.back() == '{') {
          if (peek() != '"') throw Malformed{};
          ++p_;
          scanString(nullptr);
          if (peek() != ':') throw Malformed{};
          ++p_;
        }
        break;
      }
      // A closer must match the innermost open container; for example [1} is rejected.
      if ((c == ']' && open_.back() == '[') || (c == '}' && open_.back() == '{')) {
        ++p_;
        open_.pop_back();
        continue;
      }
      throw Malformed{};
    }
  }
}

}  // namespace orv::pattern_text
