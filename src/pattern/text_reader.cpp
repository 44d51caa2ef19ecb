/*
 * Parses JSON text straight into the pattern records and turns any refusal into a TextError with a
 * line and column. Reader walks a byte range with a cursor, p_, and a peeked_ flag, so that a
 * failure's offset includes the byte that caused it. Every refusal is a thrown Failure that
 * read_pattern catches once and hands to locate. The read overloads dispatch on the member type. A
 * record is read either as an object keyed by the schema or as an array in schema order, and both
 * use the tables in schema.hpp. Strings come back as views into the input or into one shared
 * scratch buffer, and a depth counter bounds nesting.
 */
#include "pattern/text_reader.hpp"

#include "pattern/float_text.hpp"
#include "pattern/schema.hpp"
#include "pattern/text_writer.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qs {

std::string TextError::text() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

// Thrown inside the reader and caught at its entry; `offset` counts the
// bytes read, the one looked at last included.
struct Failure {
  std::string message;
  std::size_t offset;
};

// Arrays and objects nest at most 127 levels deep.
constexpr int max_depth = 128;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Quotes a found string the way the writer would, so a refusal shows it with its escapes.
std::string quoted(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

// One scanned number token: text is the raw slice of input, magnitude holds the absolute value
// only while it fits 64 bits, and negative records a leading minus.
struct Number {
  std::string_view text;
  bool integer = false;  // fits a 64-bit integer and has no fraction or exponent
  bool negative = false;
  std::uint64_t magnitude = 0;

  // Integers are quoted as written; anything else is parsed as a double and shown through
  // describe_f64, falling back to the raw text when from_chars fails, for example on a value
  // beyond the double range.
  std::string describe() const {
    if (integer) return "integer `" + std::string(text) + "`";
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return "floating point `" + (ec == std::errc{} ? describe_f64(value) : std::string(text)) + "`";
  }
};

class Reader {
 public:
  Reader(std::string_view text, FloatRounding floats, FloatOverflow overflow)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), floats_(floats), overflow_(overflow) {}

  template <class T>
  void read_root(T& out) {
    read(out);
    skip_space();
    if (p_ != end_) fail("trailing characters");
  }

 private:
  // --- position and failure ------------------------------------------------
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_) + (peeked_ ? 1 : 0); }
  // offset() adds one when the byte at p_ has been examined but not consumed, so the reported
  // column lands on the offending byte rather than before it.
  [[noreturn]] void fail(std::string message) const { throw Failure{std::move(message), offset()}; }

  void eat() {
    ++p_;
    peeked_ = false;
  }
  // Leaves p_ at the first non-space byte and marks it peeked, since any failure from here on is
  // about that byte; at the end of input nothing is peeked.
  void skip_space() {
    while (p_ < end_ && is_space(*p_)) ++p_;
    peeked_ = p_ < end_;
  }
  char peek_value() {
    skip_space();
    if (p_ == end_) fail("EOF while parsing a value");
    return *p_;
  }

  // depth_ starts at max_depth and drops on each open bracket or brace, failing when it reaches
  // zero: 127 nested containers are allowed and the 128th is refused. On success each enter is
  // paired with a leave; a failure throws, so no unwinding is needed.
  void enter() {
    if (--depth_ == 0) fail("recursion limit exceeded");
  }
  void leave() { ++depth_; }

  // --- tokens ----------------------------------------------------------------
  void literal(std::string_view rest) {
    // Matches the rest of true, false or null byte by byte, consuming each byte before comparing
    // so that a mismatch is reported at that byte.
    for (char expected : rest) {
      if (p_ == end_) fail("EOF while parsing a value");
      char c = *p_;
      eat();
      if (c != expected) fail("expected ident");
    }
  }

  Number scan_number();
  std::string_view scan_string();
  std::string_view scan_escaped(const char* start);
  void escape();
  std::uint32_t hex4();
  void check_utf8(const char* from, const char* to);

  // --- containers ------------------------------------------------------------
  bool next_element(bool& first);
  bool next_key(bool& first, std::string_view& key);
  void colon();
  void end_seq();
  void skip_value();

  // A value of the wrong kind is at p_: read it to tell what it is.
  template <class T>
  [[noreturn]] void invalid_type() {
    // Consumes enough of the wrong value to name it. Literals and strings are scanned, and so
    // checked; numbers are described as integer or floating point; a bracket or brace is named
    // without being read. A byte that can start no JSON value fails as "expected value" instead.
    std::string found;
    switch (*p_) {
      case 'n': eat(); literal("ull"); found = "null"; break;
      case 't': eat(); literal("rue"); found = "boolean `true`"; break;
      case 'f': eat(); literal("alse"); found = "boolean `false`"; break;
      case '"': eat(); found = "string " + quoted(scan_string()); break;
      case '[': found = "sequence"; break;
      case '{': found = "map"; break;
      default:
        if (*p_ != '-' && !is_digit(*p_)) fail("expected value");
        found = scan_number().describe();
    }
    fail("invalid type: " + found + ", expected " + schema::expecting<T>());
  }

  // --- values ----------------------------------------------------------------
  void read(float& out) {
    char c = peek_value();
    if (c != '-' && !is_digit(c)) invalid_type<float>();
    const Number n = scan_number();
    out = floats_ == FloatRounding::Nearest ? parse_f32(n.text) : narrow_to_f32(parse_f64(n.text));
    // JSON has no infinities: an infinite value is a number beyond the range.
    if (overflow_ == FloatOverflow::Refuse && std::isinf(out))
      fail("invalid value: " + n.describe() + ", expected " + schema::expecting<float>());
  }

  template <class T>
    requires(std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int8_t>)
  void read(T& out) {
    // Only plain integers pass: 1.0, 1e2 and -0 are refused as invalid type, because scan_number
    // marks them as floats.
    char c = peek_value();
    if (c != '-' && !is_digit(c)) invalid_type<T>();
    Number n = scan_number();
    if (!n.integer) fail("invalid type: " + n.describe() + ", expected " + schema::expecting<T>());
    // Bounds are kept as magnitudes. For u8, max is 255 and min is 0, so any negative integer
    // fails; for i8, max is 127 and min is 128. Example: "-128" passes as i8, while "-129" and
    // "256" fail as invalid value.
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    constexpr auto min = static_cast<std::uint64_t>(-static_cast<std::int64_t>(std::numeric_limits<T>::min()));
    if (n.negative ? n.magnitude > min : n.magnitude > max)
      fail("invalid value: " + n.describe() + ", expected " + schema::expecting<T>());
    // Applying the sign in 64 bits first keeps -128 exact before narrowing.
    out = static_cast<T>(n.negative ? -static_cast<std::int64_t>(n.magnitude) : static_cast<std::int64_t>(n.magnitude));
  }

  void read(bool& out) {
    char c = peek_value();
    if (c == 't') {
      eat();
      literal("rue");
      out = true;
    } else if (c == 'f') {
      eat();
      literal("alse");
      out = false;
    } else {
      invalid_type<bool>();
    }
  }

  void read(std::string& out) {
    if (peek_value() != '"') invalid_type<std::string>();
    eat();
    out = scan_string();
  }

  // Only an n here means null; anything else, end of input included, goes to the inner reader,
  // which reports it against the inner type.
  template <class T>
  void read(std::optional<T>& out) {
    skip_space();
    if (p_ < end_ && *p_ == 'n') {
      eat();
      literal("ull");
      out.reset();
      return;
    }
    read(out.emplace());
  }

  template <class T>
  void read(std::vector<T>& out) {
    // The vector is cleared first, so its elements come from this array alone; each element is
    // value-initialised by emplace_back and then filled.
    if (peek_value() != '[') invalid_type<std::vector<T>>();
    enter();
    eat();
    out.clear();
    bool first = true;
    while (next_element(first)) read(out.emplace_back());
    eat();
    leave();
  }

  // A fixed-length array takes exactly out.size() elements. Too few fails after the closing
  // bracket with the count read so far, e.g. "invalid length 3, expected an array of length 20"; a
  // surplus element is refused by end_seq.
  void read(Weights& out) {
    if (peek_value() != '[') invalid_type<Weights>();
    enter();
    eat();
    bool first = true;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (!next_element(first)) {
        eat();
        fail("invalid length " + std::to_string(i) + ", expected " + schema::expecting<Weights>());
      }
      read(out[i]);
    }
    end_seq();
    leave();
  }

  template <class R>
    requires schema::is_record_v<R>
  void read(R& out) {
    // A record may be written as an object keyed by name or as an array holding every field in
    // schema order; the first byte chooses which.
    char c = peek_value();
    if (c != '{' && c != '[') invalid_type<R>();
    enter();
    eat();
    if (c == '{') read_map(out);
    else read_seq(out);
    leave();
  }

  template <class R>
  void read_map(R& out) {
    // Bit i of seen is set once field i has been read. Unknown keys leave it untouched, so an
    // unknown key may repeat, while a repeated known key fails.
    std::uint32_t seen = 0;
    bool first = true;
    std::string_view key;
    while (next_key(first, key)) {
      int index = schema::field_index<R>(key);
      if (index >= 0 && (seen & (1u << index))) {
        std::string message = "duplicate field `" + std::string(key) + "`";
        // Moves the reported position to the first byte after the key, so the column points past
        // it.
        skip_space();
        fail(std::move(message));
      }
      colon();
      // A key the record lacks still has its value fully checked by skip_value (syntax, UTF-8,
      // nesting) before it is dropped.
      if (index < 0) {
        skip_value();
        continue;
      }
      seen |= 1u << index;
      schema::with_field<R>(static_cast<std::size_t>(index), [&](const auto& field) { read(out.*field.member); });
    }
    // Eats the closing brace; then the first non-optional field in declaration order whose bit is
    // unset is reported missing. An absent optional member keeps whatever value out already held.
    eat();
    int i = 0;
    schema::for_each_field<R>([&](const auto& field) {
      using M = typename std::decay_t<decltype(field)>::Member;
      if (!(seen & (1u << i++)) && !schema::is_optional_v<M>) fail("missing field `" + std::string(field.key) + "`");
    });
  }

  template <class R>
  void read_seq(R& out) {
    // Reads fields one after another in declaration order. A short array fails after its closing
    // bracket is eaten, naming how many elements were present, e.g. "invalid length 11, expected
    // struct Sample with 12 elements".
    bool first = true;
    std::size_t i = 0;
    schema::for_each_field<R>([&](const auto& field) {
      if (!next_element(first)) {
        eat();
        fail("invalid length " + std::to_string(i) + ", expected " + schema::array_expecting<R>());
      }
      read(out.*field.member);
      ++i;
    });
    end_seq();
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  FloatRounding floats_;
  FloatOverflow overflow_;
  bool peeked_ = false;  // the byte at p_ has been looked at
  int depth_ = max_depth;
  std::string scratch_;  // unescaped text of the last string with escapes
};

// Follows the JSON number grammar: an optional minus, then 0 alone or a nonzero digit run, an
// optional fraction with at least one digit, and an optional exponent with an optional sign and at
// least one digit. A leading zero followed by a digit, as in 012, fails with that digit peeked.
Number Reader::scan_number() {
  Number n;
  const char* start = p_;
  if (*p_ == '-') {
    n.negative = true;
    eat();
  }
  if (p_ == end_) fail("EOF while parsing a value");
  char c = *p_;
  eat();
  bool overflow = false;
  if (c == '0') {
    if (p_ < end_ && is_digit(*p_)) {
      peeked_ = true;
      fail("invalid number");
    }
  } else if (is_digit(c)) {
    n.magnitude = static_cast<std::uint64_t>(c - '0');
    for (; p_ < end_ && is_digit(*p_); ++p_) {
      auto d = static_cast<std::uint64_t>(*p_ - '0');
      // Tests whether magnitude * 10 + d would exceed 2^64 - 1 before computing it. Once it would,
      // overflow is set, and the remaining digits are still consumed but no longer accumulated.
      if (n.magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
      else n.magnitude = n.magnitude * 10 + d;
    }
  } else {
    fail("invalid number");
  }
  bool integer = true;
  if (p_ < end_ && *p_ == '.') {
    integer = false;
    eat();
    if (p_ == end_) fail("EOF while parsing a value");
    if (!is_digit(*p_)) {
      peeked_ = true;
      fail("invalid number");
    }
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    integer = false;
    eat();
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) eat();
    if (p_ == end_) fail("EOF while parsing a value");
    char d = *p_;
    eat();
    if (!is_digit(d)) fail("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }
  peeked_ = p_ < end_;
  n.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
  constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
  // -0 is a float, as are integers beyond 64 bits.
  n.integer = integer && !overflow && !(n.negative && (n.magnitude == 0 || n.magnitude > most_negative));
  return n;
}

// On invalid bytes, moves the cursor to the first bad byte and marks it peeked, so the error
// column points at it.
void Reader::check_utf8(const char* from, const char* to) {
  std::size_t valid = orv::utf8::validPrefix(std::string_view(from, static_cast<std::size_t>(to - from)));
  if (from + valid == to) return;
  p_ = from + valid;
  peeked_ = true;
  fail("invalid UTF-8 in string");
}

// After the opening quotation mark; ends after the closing one.
std::string_view Reader::scan_string() {
  // The fast path copies nothing: the returned view points into the input. At the first backslash
  // the work moves to scan_escaped, which returns a view into scratch_; the next escaped string
  // overwrites that view, so a caller must use it or copy it before scanning again.
  const char* start = p_;
  for (;;) {
    if (p_ == end_) fail("EOF while parsing a string");
    auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      check_utf8(start, p_);
      eat();
      return std::string_view(start, static_cast<std::size_t>(p_ - 1 - start));
    }
    if (c == '\\') return scan_escaped(start);
    if (c < 0x20) {
      eat();
      fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    ++p_;
  }
}

std::string_view Reader::scan_escaped(const char* start) {
  // Copies each raw run between escapes into scratch_ and appends the decoded text of each escape.
  // Runs are checked separately; a backslash or quote can never sit inside a valid multibyte
  // sequence, so cutting at them cannot split a valid character.
  scratch_.clear();
  const char* run = start;
  for (;;) {
    if (p_ == end_) fail("EOF while parsing a string");
    auto c = static_cast<unsigned char>(*p_);
    if (c == '"' || c == '\\') {
      check_utf8(run, p_);
      scratch_.append(run, static_cast<std::size_t>(p_ - run));
      eat();
      if (c == '"') return scratch_;
      escape();
      run = p_;
      continue;
    }
    if (c < 0x20) {
      eat();
      fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    ++p_;
  }
}

// Reads exactly four hex digits of either case, most significant first: "00e9" gives 0xE9.
std::uint32_t Reader::hex4() {
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) {
    if (p_ == end_) fail("EOF while parsing a string");
    char c = *p_;
    eat();
    std::uint32_t d;
    if (is_digit(c)) d = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
    else fail("invalid escape");
    n = n * 16 + d;
  }
  return n;
}

// After the backslash.
void Reader::escape() {
  if (p_ == end_) fail("EOF while parsing a string");
  char c = *p_;
  eat();
  switch (c) {
    case '"': scratch_ += '"'; return;
    case '\\': scratch_ += '\\'; return;
    case '/': scratch_ += '/'; return;
    case 'b': scratch_ += '\b'; return;
    case 'f': scratch_ += '\f'; return;
    case 'n': scratch_ += '\n'; return;
    case 'r': scratch_ += '\r'; return;
    case 't': scratch_ += '\t'; return;
    case 'u': break;
    default: fail("invalid escape");
  }
  std::uint32_t cp = hex4();
  if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone leading surrogate in hex escape");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    for (char expected : {'\\', 'u'}) {
      if (p_ == end_) fail("EOF while parsing a string");
      char got = *p_;
      eat();
      if (got != expected) fail("unexpected end of hex escape");
    }
    std::uint32_t low = hex4();
    if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
    cp = (((cp - 0xD800) << 10) | (low - 0xDC00)) + 0x10000;
  }
  orv::utf8::append(scratch_, static_cast<char32_t>(cp));
}

// Before an element of an array: false at its closing bracket (not eaten).
bool Reader::next_element(bool& first) {
  // first is true only before the first element. After that, each element must be introduced by a
  // comma, and a comma directly before ] is refused as a trailing comma.
  skip_space();
  if (p_ == end_) fail("EOF while parsing a list");
  if (*p_ == ']') return false;
  if (*p_ == ',' && !first) {
    eat();
    skip_space();
    if (p_ == end_) fail("EOF while parsing a value");
    if (*p_ == ']') fail("trailing comma");
    return true;
  }
  if (!first) fail("expected `,` or `]`");
  first = false;
  return true;
}

// Before a key of an object: false at its closing brace (not eaten).
bool Reader::next_key(bool& first, std::string_view& key) {
  // Applies the same comma rules as next_element, and the key must be a string; the key view stays
  // valid only until the next string scan.
  skip_space();
  if (p_ == end_) fail("EOF while parsing an object");
  char c = *p_;
  if (c == '}') return false;
  if (c == ',' && !first) {
    eat();
    skip_space();
    if (p_ == end_) fail("EOF while parsing a value");
    c = *p_;
  } else if (first) {
    first = false;
  } else {
    fail("expected `,` or `}`");
  }
  if (c == '}') fail("trailing comma");
  if (c != '"') fail("key must be a string");
  eat();
  key = scan_string();
  return true;
}

void Reader::colon() {
  skip_space();
  if (p_ == end_) fail("EOF while parsing an object");
  if (*p_ != ':') fail("expected `:`");
  eat();
}

// After the last element a record or a fixed-length array takes.
void Reader::end_seq() {
  // Refuses any further element: a comma followed by ] is reported as a trailing comma, and any
  // other surplus as trailing characters.
  skip_space();
  if (p_ == end_) fail("EOF while parsing a list");
  if (*p_ == ']') {
    eat();
    return;
  }
  if (*p_ == ',') {
    eat();
    skip_space();
    if (p_ < end_ && *p_ == ']') fail("trailing comma");
  }
  fail("trailing characters");
}

// A value of a key the record does not have: checked, then dropped.
void Reader::skip_value() {
  // Validates nested values recursively under the same depth limit; numbers and strings are
  // scanned only for their checks, and the results are dropped.
  char c = peek_value();
  bool first = true;
  switch (c) {
    case 'n': eat(); literal("ull"); return;
    case 't': eat(); literal("rue"); return;
    case 'f': eat(); literal("alse"); return;
    case '"': eat(); scan_string(); return;
    case '[':
      enter();
      eat();
      while (next_element(first)) skip_value();
      eat();
      leave();
      return;
    case '{': {
      enter();
      eat();
      std::string_view key;
      while (next_key(first, key)) {
        colon();
        skip_value();
      }
      eat();
      leave();
      return;
    }
    default:
      if (c != '-' && !is_digit(c)) fail("expected value");
      scan_number();
  }
}

TextError locate(std::string_view text, Failure failure) {
  std::size_t offset = std::min(failure.offset, text.size());
  std::string_view read = text.substr(0, offset);
  TextError e{std::move(failure.message)};
  e.line = 1 + static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n'));
  std::size_t last_break = read.rfind('\n');
  e.column = last_break == std::string_view::npos ? offset : offset - last_break - 1;
  return e;
}

}  // namespace

// Each call builds a fresh Reader, so calls share no state; on failure the partly filled pattern
// is discarded.
tl::expected<Pattern, TextError> read_pattern(std::string_view text, FloatRounding floats, FloatOverflow overflow) {
  Pattern pattern;
  try {
    Reader(text, floats, overflow).read_root(pattern);
  } catch (Failure& failure) {
    return tl::unexpected(locate(text, std::move(failure)));
  }
  return pattern;
}

}  // namespace qs
