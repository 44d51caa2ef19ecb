// Number texts of 32-bit floats.
//
// Files hold the shortest decimal that reads back as the same 32-bit value
// (2.423125, never the digits of its 64-bit widening), laid out as
//   1.0  0.5  100.0  -0.0  0.000001  1500000000000.0   for magnitudes in [1e-6, 1e13)
//   1e-7  1.5e13  3.4028235e38                         otherwise
#pragma once

#include <string>
#include <string_view>

namespace qs {

// Appends the file text of a finite value. The caller handles NaN and the
// infinities (written as null).
void append_f32(std::string& out, float value);

// The shortest decimal that reads back as the value, never in exponent form
// and without a decimal point for whole values: 0.005, 150.5, 100, inf, -inf.
std::string plain_f32(float value);

// A 64-bit value as refusals quote it: shortest digits, whole values with
// ".0", exponent form outside [1e-5, 1e16): 100.0, 1e20, 1.5e-7.
std::string describe_f64(double value);

// The nearest 32-bit float to a JSON number text; magnitudes beyond the
// 32-bit range give an infinity, those below its smallest value a zero.
float parse_f32(std::string_view number);

// The nearest 64-bit value to a JSON number text; magnitudes beyond the
// range give an infinity, those below its smallest value a zero.
double parse_f64(std::string_view number);

// The nearest 32-bit float to a 64-bit value, infinite beyond the range.
float narrow_to_f32(double value);

}  // namespace qs
