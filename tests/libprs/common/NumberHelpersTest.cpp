// Number texts (under a comma-decimal locale), interpolation and angles.
#include "libprs/common/NumberHelpers.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <locale>

namespace {

// The C library's and the C++ global locale both set to a comma-decimal locale,
// as a desktop session in Germany has them once Qt has started.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_cLocale.active()) << "no comma-decimal locale installed";
    m_oldGlobal = std::locale::global(std::locale(std::setlocale(LC_NUMERIC, nullptr)));
    ASSERT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
  }
  void TearDown() override { std::locale::global(m_oldGlobal); }

 private:
  zr7test::ScopedCLocale m_cLocale{zr7test::CommaDecimalLocales()};
  std::locale m_oldGlobal;
};

using NumberTexts = CommaLocale;

TEST_F(NumberTexts, DoubleToString) {
  struct Case {
    double value;
    int decimals;
    bool trim;
    const char* expected;
  };
  const Case cases[] = {
      {1.5, 3, true, "1.5"},
      {2.0, 3, true, "2"},
      {2.0, 3, false, "2.000"},
      {1234.5678, 2, true, "1234.57"},
      {1234.5678, 2, false, "1234.57"},
      {0.01, 4, true, "0.01"},
      {0.0, 0, true, "0"},
      {100.0, 0, true, "100"},  // no point: nothing trimmed
      {0.0, 3, true, "0"},
      {-0.0001, 2, true, "-0"},
      {-0.3, 0, false, "-0"},
      {1234567.0, 1, false, "1234567.0"},  // no grouping
      {2.5, -3, false, "2"},               // negative decimals count as 0 (ties to even)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoubleToString(c.value, c.decimals, c.trim), c.expected)
        << c.value << " " << c.decimals << " " << c.trim;
  }
}

TEST_F(NumberTexts, DoubleToSciString) {
  struct Case {
    double value;
    int decimals;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {12.3456, 6, 16, "    1.234560e+01"},
      {0.0, 3, 0, "0.000e+00"},
      {-1.5e-120, 4, 0, "-1.5000e-120"},
      {12.3456, 4, 5, "1.2346e+01"},  // width below the length adds nothing
      {1234.5, 12, 0, "1.234500000000e+03"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoubleToSciString(c.value, c.decimals, c.width), c.expected) << c.value;
  }
}

TEST_F(NumberTexts, StringToDouble) {
  struct Case {
    const char* text;
    bool emptyIsZero;
    double value;
    bool ok;
  };
  const Case cases[] = {
      {"12abc", false, 12.0, true},
      {"abc", false, 0.0, false},
      {"   ", true, 0.0, true},
      {"   ", false, 0.0, false},
      {" \t-1.25e2\r\n", false, -125.0, true},
      {"+.5", false, 0.5, true},
      {"3,5", false, 3.0, true},  // a comma ends the number
      {"1e", false, 1.0, true},
      {".", false, 0.0, false},
      {"-", false, 0.0, false},
      {"+-1", false, 0.0, false},
      {"nan", false, 0.0, false},
      {"inf", false, 0.0, false},
      {"1e999", false, 0.0, false},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(StringToDouble(c.text, c.emptyIsZero, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  EXPECT_EQ(StringToDouble("7.25", false), 7.25);
}

// Numbers that files and users give as a whole: junk after the digits is
// no number, never the number it begins with.
TEST_F(NumberTexts, ParseNumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {" \t-1.25e2\r\n", -125.0}, {"+.5", 0.5},           {"7", 7.0},          {"1e-400", 0.0},
      {"12abc", std::nullopt},     {"1.5.5", std::nullopt}, {"0x10", std::nullopt}, {"1e", std::nullopt},
      {"1OO", std::nullopt},       {"NaN", std::nullopt},   {"INF", std::nullopt}, {"1e999", std::nullopt},
      {"", std::nullopt},          {"   ", std::nullopt},   {"+-1", std::nullopt}, {"3,5", std::nullopt},
      {".", std::nullopt},         {"-", std::nullopt},
      // The D exponent of Fortran writers; a mark without digits is none.
      {"1D5", 1e5},                {"-2.5d-1", -0.25},      {"5.", 5.0},          {"1D", std::nullopt},
      {"1e+", std::nullopt},       {"D5", std::nullopt},    {"1DD5", std::nullopt},
      // Beyond the double range: below it 0 with its sign, above it none,
      // whatever the digits before the exponent.
      {"-1e-400", -0.0},           {"0.00001e-320", 0.0},   {"100000e-330", 0.0},  {"0.001e312", std::nullopt},
      {"1e99999999999999999999", std::nullopt},             {"1e-99999999999999999999", 0.0},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = ParseNumber(c.text);
    EXPECT_EQ(got, c.value) << c.text;
    if (got && c.value) {
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.value)) << c.text;
    }
  }
  // A long number is read whole, not cut short.
  const std::string digits(400, '1');
  EXPECT_EQ(ParseNumber(digits + "e-300"), std::strtod((digits + "e-300").c_str(), nullptr));
  EXPECT_EQ(ParseNumber(digits), std::nullopt);
}

// The number at the start of a text is read by the same rules as a whole
// number: the prefix reader and the whole reader agree wherever the text is
// a number.
TEST_F(NumberTexts, TheReadersAgree) {
  for (const char* text : {" 1 ", "1e-400", "1D5", "-.5E+3", "7", "1e999", "nan", "0x10", "1e"}) {
    bool ok = false;
    const double prefix = StringToDouble(text, false, &ok);
    const std::optional<double> whole = ParseNumber(text);
    if (whole) {
      EXPECT_TRUE(ok) << text;
      EXPECT_EQ(prefix, *whole) << text;
    }
  }
  bool ok = false;
  EXPECT_EQ(StringToDouble("1D5x", false, &ok), 1e5);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StringToDouble("1e-400", false, &ok), 0.0);
  EXPECT_TRUE(ok);
}

TEST_F(NumberTexts, RoundTripKeepsEveryDigit) {
  for (double v : {0.1, -123456.789, 6.02214076e23, 1.0 / 3.0}) {
    bool ok = false;
    EXPECT_EQ(StringToDouble(DoubleToSciString(v, 16, 0), false, &ok), v);
    EXPECT_TRUE(ok);
  }
}

TEST(InterpLinear, PointsSegmentsAndOutside) {
  const std::vector<double> xs{0.0, 10.0, 10.0, 20.0};
  const std::vector<double> ys{5.0, 7.0, 9.0, 1.0};
  const double fill = 1e35;
  struct Case {
    double x;
    bool fill;
    double expected;
  };
  const Case cases[] = {
      {0.0015, true, 5.0},  // within 1e-4 * 20 of the first point
      {5.0, true, 6.0},
      {10.0, true, 7.0},   // equal neighbours: the first point wins
      {15.0, true, 5.0},
      {20.0, true, 1.0},
      {-1.0, true, fill},
      {21.0, true, fill},
      {-1.0, false, 5.0},  // no fill value: the nearest end
      {21.0, false, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(InterpLinear(xs, ys, c.x, c.fill, fill), c.expected) << c.x;
  }
  EXPECT_EQ(InterpLinear({3.0}, {4.0}, 3.0, true, fill), 4.0);
  EXPECT_EQ(InterpLinear({3.0}, {4.0}, 3.1, true, fill), fill);
  EXPECT_EQ(InterpLinear({}, {}, 3.0, true, fill), fill);
  EXPECT_EQ(InterpLinear({1.0, 2.0, 3.0}, {1.0}, 2.5, true, fill), fill);  // one usable point
  EXPECT_EQ(InterpLinear(xs, ys, std::numeric_limits<double>::quiet_NaN(), true, fill), fill);
}

TEST(InterpLinear, TheTableFormGivesTheSameBitsInAnyOrderOfQueries) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Table {
    const char* what;
    std::vector<double> xs;
    std::vector<double> ys;
  };
  const std::vector<Table> tables = {
      {"rising", {-3.0, -1.0, 0.0, 0.5, 2.0, 7.0}, {1.0, 4.0, -2.0, 0.0, 3.5, 9.0}},
      {"repeated x", {0.0, 1.0, 1.0, 1.0, 2.0, 2.0, 5.0}, {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}},
      {"close points", {0.0, 1e-5, 2e-5, 1.0, 1.0 + 5e-5, 3.0}, {0.0, 1.0, 2.0, 3.0, 4.0, 5.0}},
      {"one point", {2.0}, {8.0}},
      {"longer ys", {0.0, 1.0, 2.0}, {5.0, 6.0, 7.0, 8.0}},
      {"falling", {5.0, 3.0, 4.0, 1.0}, {1.0, 2.0, 3.0, 4.0}},
      {"infinite end", {0.0, 1.0, inf}, {1.0, 2.0, 3.0}},
      {"not a number", {0.0, nan, 2.0}, {1.0, 2.0, 3.0}},
  };
  std::vector<double> queries = {-5.0, -3.0, -1.0 + 1e-4, 0.0, 1e-5, 0.25, 1.0, 1.0 + 3e-5, 1.9999, 2.0,
                                 4.0, 7.0, 7.5, nan, inf, -inf};
  for (int k = 0; k <= 200; ++k) queries.push_back(-4.0 + 12.0 * k / 200.0);
  const std::size_t count = queries.size();
  for (std::size_t k = 0; k < count; ++k) queries.push_back(queries[count - 1 - k]);  // falling again
  for (std::size_t k = 0; k < count; k += 7) queries.push_back(queries[(k * 37) % count]);  // jumping
  const auto bits = [](double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  for (const Table& t : tables) {
    for (const bool fill : {true, false}) {
      SCOPED_TRACE(std::string(t.what) + (fill ? " filled" : " ends"));
      CInterpTable table(t.xs, t.ys, fill, -99.0);
      for (const double x : queries) {
        ASSERT_EQ(bits(table(x)), bits(InterpLinear(t.xs, t.ys, x, fill, -99.0))) << x;
      }
    }
  }
}

TEST(NormalizeAngle, Ranges) {
  struct Case {
    double angle, to360, to180, to90;
  };
  const Case cases[] = {
      {-30.0, 330.0, -30.0, -30.0},
      {720.0, 0.0, 0.0, 0.0},
      {-1e-12, 0.0, 0.0, 0.0},
      {190.0, 190.0, -170.0, 10.0},
      {180.0, 180.0, 180.0, 0.0},
      {-180.0, 180.0, 180.0, 0.0},
      {100.0, 100.0, 100.0, -80.0},
      {-100.0, 260.0, -100.0, 80.0},
      {90.0, 90.0, 90.0, 90.0},
      {-90.0, 270.0, -90.0, -90.0},
      {-450.0, 270.0, -90.0, -90.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(NormalizeAngle360(c.angle), c.to360) << c.angle;
    EXPECT_DOUBLE_EQ(NormalizeAngle180(c.angle), c.to180) << c.angle;
    EXPECT_DOUBLE_EQ(NormalizeAngle90(c.angle), c.to90) << c.angle;
  }
  EXPECT_LT(NormalizeAngle360(359.99999999999), 360.0);
  EXPECT_GT(NormalizeAngle360(-1e-9), 359.0);
}

}  // namespace
