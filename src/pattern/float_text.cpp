/*
 * Formats and parses the number texts of pattern files. shortest_digits reduces a value to its
 * shortest round-trip digits and the position of its decimal point; append_plain and
 * append_exponent lay those digits out, and each public writer chooses between them by that
 * position. The parsers rely on std::from_chars and, when it reports a value out of range, use
 * magnitude to pick an infinity or a zero.
 */
#include "pattern/float_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace qs {

namespace {

// The shortest round-trip digits of a finite, non-zero value: value =
// 0.d1d2...dn x 10^(point), i.e. `point` digits stand before the decimal point.
struct Digits {
  bool negative = false;
  char digits[24];
  int count = 0;
  int point = 0;
};

template <class F>
Digits shortest_digits(F value) {
  char buf[48];
  // Scientific form without a precision gives the shortest digits that read back as the same value
  // of type F: 2.423125f becomes 2.423125e+00, so digits 2423125 and point 1; 1.5e12f becomes
  // 1.5e+12, so digits 15 and point 13.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  Digits d;
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') d.digits[d.count++] = *p;
  int exponent = 0;
  // from_chars refuses a leading '+', so it is skipped; a '-' is read as part of the exponent.
  if (p < end) std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, exponent);
  d.point = exponent + 1;
  return d;
}

void append_plain(std::string& out, const Digits& d, bool keep_point) {
  // For 0.000001, digits 1 and point -5 give "0.", five zeros, then 1; for 100, digits 1 and point
  // 3 give 1, two zeros and ".0" when keep_point is set; for 150.5, point 3 splits 1505 into
  // 150.5.
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out.append(d.digits, static_cast<std::size_t>(d.count));
  } else if (d.point >= d.count) {
    out.append(d.digits, static_cast<std::size_t>(d.count));
    out.append(static_cast<std::size_t>(d.point - d.count), '0');
    if (keep_point) out += ".0";
  } else {
    out.append(d.digits, static_cast<std::size_t>(d.point));
    out += '.';
    out.append(d.digits + d.point, static_cast<std::size_t>(d.count - d.point));
  }
}

void append_exponent(std::string& out, const Digits& d) {
  out += d.digits[0];
  if (d.count > 1) {
    out += '.';
    out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
  }
  out += 'e';
  char buf[8];
  // The exponent is point - 1, written with no '+' and no padding: digits 15 with point 14 give
  // 1.5e13.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d.point - 1);
  out.append(buf, end);
}

// Rough decimal magnitude of a number text (the position of its decimal
// point relative to its first significant digit), for out-of-range texts.
long magnitude(std::string_view text) {
  long leading = 0;  // significant digits before the point
  long zeros = 0;    // zeros after the point before the first significant digit
  bool seen = false, after_point = false;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    char c = text[i];
    if (c == '.') after_point = true;
    else if (c != '0' || seen) {
      seen = true;
      if (!after_point) ++leading;
    } else if (after_point) {
      ++zeros;
    }
  }
  long exponent = 0;
  if (i < text.size()) {
    std::string_view e = text.substr(i + 1);
    bool neg = !e.empty() && e[0] == '-';
    if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
    // Clamped so a long run of exponent digits cannot overflow; the callers only ask whether the
    // result is above zero.
    for (char c : e) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000L);
    if (neg) exponent = -exponent;
  }
  // 1e39 gives 1 + 39 = 40, above zero, so an infinity; 0.001e-50 gives -2 - 50 = -52, so a zero.
  return exponent + (leading > 0 ? leading : -zeros);
}

}  // namespace

void append_f32(std::string& out, float value) {
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  Digits d = shortest_digits(value);
  if (d.negative) out += '-';
  // 1e-6 has point -5 and any value below 1e13 has point at most 13, so this condition is the
  // plain range [1e-6, 1e13).
  if (d.point > -6 && d.point <= 13) append_plain(out, d, true);
  else append_exponent(out, d);
}

std::string describe_f64(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  Digits d = shortest_digits(value);
  std::string out = d.negative ? "-" : "";
  if (d.point > -5 && d.point <= 16) append_plain(out, d, true);
  else append_exponent(out, d);
  return out;
}

std::string plain_f32(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  Digits d = shortest_digits(value);
  std::string out = d.negative ? "-" : "";
  append_plain(out, d, false);
  return out;
}

float parse_f32(std::string_view number) {
  float value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // On result_out_of_range, from_chars leaves value untouched, so the result is chosen here; text
  // it cannot read at all leaves the initial 0.
  if (ec == std::errc::result_out_of_range) {
    bool negative = !number.empty() && number[0] == '-';
    value = magnitude(number) > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    if (negative) value = -value;
  }
  return value;
}

double parse_f64(std::string_view number) {
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) {
    bool negative = !number.empty() && number[0] == '-';
    value = magnitude(number) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  }
  return value;
}

float narrow_to_f32(double value) {
  // Halfway between the largest float and 2^128: from here on the value
  // rounds to infinity.
  constexpr double overflow = 340282356779733661637539395458142568448.0;
  if (std::isfinite(value) && std::fabs(value) >= overflow)
    return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

}  // namespace qs
