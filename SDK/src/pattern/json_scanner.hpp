#pragma once
// A strict JSON scanner for the pattern reader: it walks the text once, hands
// the reader keys and scalar values, and skips whatever the reader has no use
// for. It takes the same texts as nlohmann::json::parse does by default and
// gives numbers the same kinds and values:
//   - an optional UTF-8 byte order mark first, then one value, then only
//     white space (' ', tab, line feed, carriage return) up to the end or a
//     NUL byte;
//   - strings of valid UTF-8 without control characters; the escapes \" \\ \/
//     \b \f \n \r \t and \uXXXX, a surrogate only as a high-low pair;
//   - a number without fraction or exponent is unsigned when it has no minus
//     sign and fits 64 bits, signed when it has one and fits 64 bits, else it
//     is a 64-bit float (correctly rounded); a float beyond the finite range
//     makes the text malformed;
//   - a later member of an object with the same key replaces an earlier one
//     (the reader's business: it keeps the last value it was handed);
//   - no nesting limit (skipping is not recursive).
// Any other text throws Malformed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::pattern_text {

struct Malformed {};

// A scalar as the text gave it, or the kind of a value that is no scalar.
struct Scalar {
  enum class Kind : std::uint8_t { Absent, Unsigned, Integer, Float, Boolean, Other };
  Kind kind = Kind::Absent;
  union {
    std::uint64_t u;
    std::int64_t i;
    double d;
    bool b;
  };
  Scalar() : u(0) {}

  bool isNumber() const { return kind == Kind::Unsigned || kind == Kind::Integer || kind == Kind::Float; }
  bool isUnsigned() const { return kind == Kind::Unsigned; }
  bool isBoolean() const { return kind == Kind::Boolean; }
  // A number or a boolean converted as a C++ cast of the stored value does.
  template <class T>
  T as() const {
    switch (kind) {
      case Kind::Unsigned: return static_cast<T>(u);
      case Kind::Integer: return static_cast<T>(i);
      case Kind::Float: return static_cast<T>(d);
      case Kind::Boolean: return static_cast<T>(b);
      default: return T{};
    }
  }
};

class Scanner {
 public:
  explicit Scanner(std::string_view text);

  // Skips the byte order mark (when the text starts with one) and white space.
  void begin();
  // After the root value: only white space up to the end or a NUL byte.
  void finish();

  // The first character of the next value (white space skipped), 0 at the end.
  char peek();

  // Walks an object at the scanner; `member(key)` must consume the member's
  // value (with one of the reading or skipping calls). A key holding escapes
  // is decoded; the view lasts until the next key.
  template <class F>
  void forEachMember(F&& member) {
    expect('{');
    if (peek() == '}') {
      ++p_;
      return;
    }
    for (;;) {
      if (peek() != '"') throw Malformed{};
      ++p_;
      const std::string_view key = readKey();
      if (peek() != ':') throw Malformed{};
      ++p_;
      member(key);
      const char c = peek();
      if (c != ',' && c != '}') throw Malformed{};
      ++p_;
      if (c == '}') return;
    }
  }

  // Walks an array at the scanner; `element(index)` must consume the element.
  template <class F>
  void forEachElement(F&& element) {
    expect('[');
    if (peek() == ']') {
      ++p_;
      return;
    }
    for (std::size_t index = 0;; ++index) {
      element(index);
      const char c = peek();
      if (c != ',' && c != ']') throw Malformed{};
      ++p_;
      if (c == ']') return;
    }
  }

  // A number or boolean value; any other value is skipped and gives Other.
  Scalar readScalar();
  // Any value, checked and dropped.
  void skipValue();

 private:
  void expect(char c) {
    if (peek() != c) throw Malformed{};
    ++p_;
  }
  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  std::string_view readKey();
  // After the opening quotation mark: up to and past the closing one. Appends
  // the decoded characters to `out` when given.
  void scanString(std::string* out);
  void scanEscape(std::string* out);
  void scanUtf8(std::string* out);
  Scalar scanNumber();
  void scanLiteral(std::string_view rest);

  const char* p_;
  const char* end_;
  std::string keyBuffer_;
  std::vector<char> open_;  // skipValue's open containers: '[' or '{'
};

}  // namespace orv::pattern_text
