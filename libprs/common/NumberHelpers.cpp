// Number texts, linear interpolation and angle normalisation.
#include "libprs/common/NumberHelpers.h"

#include "libprs/common/Ascii.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// std::to_chars writes the classic form without consulting any locale. Its
// output is the exactly rounded decimal form of the double, as printf gives
// it. 1100 decimals hold the exact value of the smallest subnormal double;
// more only add zeros, so larger counts are capped there.
constexpr int kMaxDecimals = 1100;

std::string ToChars(double value, std::chars_format format, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  std::string buffer(static_cast<std::size_t>(decimals) + 340, '\0');
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, decimals);
  buffer.resize(result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - buffer.data()) : 0);
  return buffer;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string DoubleToString(double value, int decimals, bool trim) {
  std::string text = ToChars(value, std::chars_format::fixed, decimals);
  if (trim && text.find('.') != std::string::npos) {
    std::size_t end = text.size();
    while (end > 1 && text[end - 1] == '0') --end;
    if (end > 1 && text[end - 1] == '.') --end;
    text.resize(end);
  }
  return text;
}

std::string DoubleToSciString(double value, int decimals, int width) {
  std::string text = ToChars(value, std::chars_format::scientific, decimals);
  if (width > 0 && static_cast<std::size_t>(width) > text.size()) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

namespace {

// Length of the number that text begins with by the rules of the header;
// 0 when it begins with none. An exponent mark without digits after it
// ("1e", "1e+") is not part of the number.
std::size_t NumberLength(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  for (; i < n && IsDigit(text[i]); ++i) ++digits;
  if (i < n && text[i] == '.') {
    for (++i; i < n && IsDigit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t first = j;
    while (j < n && IsDigit(text[j])) ++j;
    if (j > first) i = j;
  }
  return i;
}

// The power of ten of the leading digit of a number text (NumberLength's
// whole text): beyond the double range it tells an underflow (below 0)
// from an overflow.
int64_t DecimalMagnitude(std::string_view number) {
  std::size_t i = number[0] == '+' || number[0] == '-' ? 1 : 0;
  int64_t integerDigits = 0;  // significant digits before the point
  int64_t zerosAfterPoint = 0;
  bool significant = false;
  for (; i < number.size() && IsDigit(number[i]); ++i) {
    significant = significant || number[i] != '0';
    if (significant) ++integerDigits;
  }
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && IsDigit(number[i]) && !significant; ++i) {
      if (number[i] == '0') {
        ++zerosAfterPoint;
      } else {
        significant = true;
      }
    }
    while (i < number.size() && IsDigit(number[i])) ++i;
  }
  int64_t exponent = 0;
  if (i < number.size()) {  // the exponent mark
    ++i;
    const bool negative = number[i] == '-';
    if (number[i] == '+' || number[i] == '-') ++i;
    for (; i < number.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  return (integerDigits > 0 ? integerDigits - 1 : -zerosAfterPoint - 1) + exponent;
}

// The value of a number text (NumberLength's whole text); nothing when it
// is beyond the double range.
std::optional<double> NumberValue(std::string_view number) {
  // std::from_chars takes no '+' and no D exponent.
  std::string text(number[0] == '+' ? number.substr(1) : number);
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    if (DecimalMagnitude(number) >= 0) return std::nullopt;
    return number[0] == '-' ? -0.0 : 0.0;
  }
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  text = TrimSpace(text);
  if (text.empty() || NumberLength(text) != text.size()) return std::nullopt;
  return NumberValue(text);
}

double StringToDouble(std::string text, bool emptyIsZero, bool* ok) {
  const std::string_view trimmed = TrimSpace(text);
  if (trimmed.empty() && emptyIsZero) {
    if (ok) *ok = true;
    return 0.0;
  }
  const std::size_t length = NumberLength(trimmed);
  const std::optional<double> value = length > 0 ? NumberValue(trimmed.substr(0, length)) : std::nullopt;
  if (ok) *ok = value.has_value();
  return value.value_or(0.0);
}

double InterpLinear(const std::vector<double>& xs, const std::vector<double>& ys, double x,
                    bool fill, double fillValue) {
  const std::size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return fill ? fillValue : 0.0;
  const double x0 = xs[0];
  const double xn = xs[n - 1];
  const double outside = fill ? fillValue : (x < x0 ? ys[0] : ys[n - 1]);
  if (x < x0 || x > xn) return outside;
  const double tolerance = 1e-4 * std::fabs(xn - x0);
  for (std::size_t i = 0; i < n; ++i) {
    if (std::fabs(x - xs[i]) <= tolerance) return ys[i];
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (xs[i] <= x && x < xs[i + 1]) {
      return ys[i] + (ys[i + 1] - ys[i]) * (x - xs[i]) / (xs[i + 1] - xs[i]);
    }
  }
  // Only a NaN x or a table out of order gets here.
  return outside;
}

namespace {

// The first index in [0, n) where pred holds (n when none), pred being false
// and then true over the range; looked for next to the last answer first.
template <typename Pred>
std::size_t FirstWhere(std::size_t n, std::size_t& last, Pred pred) {
  std::size_t lo = 0;
  std::size_t hi = n;
  const std::size_t at = std::min(last, n);
  if (at == n || pred(at)) {  // as if pred held at n
    if (at == 0 || !pred(at - 1)) return last = at;
    hi = at - 1;
  } else {
    if (at + 1 == n || pred(at + 1)) return last = at + 1;
    lo = at + 2;
  }
  // The answer lies in [lo, hi].
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return last = lo;
}

}  // namespace

CInterpTable::CInterpTable(const std::vector<double>& xs, const std::vector<double>& ys, bool fill,
                           double fillValue)
    : m_xs(xs), m_ys(ys), m_fill(fill), m_fillValue(fillValue), m_n(std::min(xs.size(), ys.size())) {
  m_search = m_n > 0;
  for (std::size_t i = 0; i < m_n && m_search; ++i) {
    m_search = std::isfinite(xs[i]) && (i == 0 || xs[i - 1] <= xs[i]);
  }
  if (m_search) m_tolerance = 1e-4 * std::fabs(xs[m_n - 1] - xs[0]);
}

double CInterpTable::operator()(double x) {
  if (!m_search || !std::isfinite(x)) return InterpLinear(m_xs, m_ys, x, m_fill, m_fillValue);
  const double* xs = m_xs.data();
  const double* ys = m_ys.data();
  const double outside = m_fill ? m_fillValue : (x < xs[0] ? ys[0] : ys[m_n - 1]);
  if (x < xs[0] || x > xs[m_n - 1]) return outside;
  // x - xs[i] falls as i rises: the points within the tolerance are one
  // stretch, and the first of them is the first with x - xs[i] <= tolerance.
  const double tolerance = m_tolerance;
  const std::size_t near = FirstWhere(m_n, m_near, [&](std::size_t i) { return x - xs[i] <= tolerance; });
  if (near < m_n && std::fabs(x - xs[near]) <= tolerance) return ys[near];
  // The one i with xs[i] <= x < xs[i + 1]: before the first xs above x.
  const std::size_t above = FirstWhere(m_n, m_above, [&](std::size_t i) { return xs[i] > x; });
  if (above == 0 || above >= m_n) return outside;
  const std::size_t i = above - 1;
  return ys[i] + (ys[i + 1] - ys[i]) * (x - xs[i]) / (xs[i + 1] - xs[i]);
}

double NormalizeAngle360(double angle) {
  const double r = std::fmod(angle, 360.0);
  if (std::fabs(r) < 1e-10) return 0.0;
  return r < 0.0 ? r + 360.0 : r;
}

double NormalizeAngle180(double angle) {
  const double r = NormalizeAngle360(angle);
  return r > 180.0 ? r - 360.0 : r;
}

double NormalizeAngle90(double angle) {
  const double r = NormalizeAngle180(angle);
  if (r > 90.0) return r - 180.0;
  if (r < -90.0) return r + 180.0;
  return r;
}
