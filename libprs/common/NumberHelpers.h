// Number texts, linear interpolation and angle normalisation.
//
// Number texts always use the classic conventions ('.' as decimal point, no
// digit grouping), whatever locale the process runs in: they go into file
// formats, grid cells and labels alike. All functions are stateless and may
// be called from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Fixed notation with `decimals` decimals (rounded; no point at 0 decimals;
// negative counts taken as 0). With trim, when the text holds a point,
// trailing zeros and then a final point are removed (0.0100 -> 0.01,
// 1.000 -> 1); the first character is never removed. A negative value that
// rounds to zero keeps its sign (-0.0001 at 2 decimals trimmed gives -0).
// Never padded.
std::string DoubleToString(double value, int decimals, bool trim);

// Exponent notation with `decimals` decimals: mantissa, 'e', the exponent's
// sign and at least two exponent digits (12.3456, 6 -> 1.234560e+01); blanks
// in front up to `width` (a width below the length adds nothing).
std::string DoubleToSciString(double value, int decimals, int width);

// Numbers in text, for files and typed values alike. A number is an
// optional sign, digits with an optional decimal point (at least one digit:
// "5", "5.", ".5"), and an optional exponent: e or E, or the D of Fortran
// writers ("1.5D+02" is 150), an optional sign and digits. A value too
// small for a double reads as 0 (with its sign); one too large is no number,
// and neither are "nan", "inf", hexadecimal or grouped digits.

// The number that the whole of text is, white space around it aside
// (" 1 " is 1, "1e-400" is 0, "1D5" is 100000). Nothing for anything else:
// "", "12abc", "1.5.5", "0x10", "1e", "1OO", "3,5", "NaN", "INF", "1e999".
// The reader of every number a file or a user gives as a whole.
std::optional<double> ParseNumber(std::string_view text);

// The number at the start of text after trimming white space, whatever
// follows it ("12abc" gives 12, "1e" gives 1), by the rules above. Blank
// text with emptyIsZero gives 0.0 and ok true. Otherwise text that does not
// begin with a number (also "nan", "inf" and values beyond the double range)
// gives 0.0 and ok false.
double StringToDouble(std::string text, bool emptyIsZero, bool* ok = nullptr);

// y at x on the table (xs ascending, ys of the same length). With fill set, an
// x outside [xs.front(), xs.back()] gives fillValue; without it, the nearest
// end's y. An x within 1e-4 * |xs.back() - xs.front()| of a table x gives that
// point's y unchanged (the first such point); otherwise the straight line
// between the neighbours with xs[i] <= x < xs[i+1]. Only the common length of
// the two lists is used; an empty table gives fillValue with fill set, else 0.
double InterpLinear(const std::vector<double>& xs, const std::vector<double>& ys, double x,
                    bool fill, double fillValue);

// InterpLinear on one table for many x: the same results, found by search
// instead of a walk over the table when its xs are finite and ascending
// (fastest for x that rise or fall slowly from call to call). Holds the
// tables by reference: they must outlive it unchanged.
class CInterpTable {
 public:
  CInterpTable(const std::vector<double>& xs, const std::vector<double>& ys, bool fill, double fillValue);
  double operator()(double x);

 private:
  const std::vector<double>& m_xs;
  const std::vector<double>& m_ys;
  bool m_fill;
  double m_fillValue;
  std::size_t m_n = 0;
  bool m_search = false;  // finite ascending xs
  double m_tolerance = 0.0;
  std::size_t m_near = 0;   // the last answers, where the next search starts
  std::size_t m_above = 0;
};

// Degrees into [0, 360); a remainder below 1e-10 in magnitude becomes 0.
double NormalizeAngle360(double angle);

// Degrees into (-180, 180].
double NormalizeAngle180(double angle);

// An axis direction (a and a + 180 are one axis) into [-90, 90].
double NormalizeAngle90(double angle);
