#pragma once
// Numbers in messages and labels, for people to read; files are written by TextNumbers. "." is the separator
// whatever the locale, there are no blanks around a number, and a zero is "0" whatever its sign.
#include <string>

namespace ReadableNumbers {

// At most `digits` (1..17) significant digits, fixed or exponent notation as printf's "%.*g" chooses
// ("0.3", "-5", "1e+308"); no number and the infinities as "nan", "inf", "-inf".
std::string Significant(double value, int digits);

// At most `decimals` decimals, trailing zeros and a trailing point dropped ("0.05", "12", "0.333"): a
// duration or step. No number and the infinities as TextNumbers writes them ("NaN", "INF", "-INF").
std::string Trimmed(double value, int decimals);

// A count with a comma between groups of three digits ("900,001"), as a limit is quoted to a user.
std::string Grouped(long long value);

}  // namespace ReadableNumbers
