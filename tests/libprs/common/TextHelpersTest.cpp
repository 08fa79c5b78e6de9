// Field splitting, keyword-line readers and the small text helpers.
#include "libprs/common/TextHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

using Strings = std::vector<std::string>;

// Each case gives a text and a set of separator characters. Without keepRaw, pieces are trimmed
// and empty ones are dropped, so " a , ,b,," yields only "a" and "b". With keepRaw, whitespace is
// kept, so " " survives as a piece, but a piece with no characters at all is still dropped, so
// ",,," yields nothing.
TEST(SplitString, CutsAtAnySeparatorAndDropsEmptyPieces) {
  struct Case {
    const char* text;
    std::string separators;
    bool keepRaw;
    Strings expected;
  };
  const Case cases[] = {
      {" a , ,b,,", ",", false, {"a", "b"}},
      {" a , ,b,,", ",", true, {" a ", " ", "b"}},
      {"2021-03-04 05:06:07", "-: /", false, {"2021", "03", "04", "05", "06", "07"}},
      {">HEAD  DATAID=\"x\"\r", " =", false, {">HEAD", "DATAID", "\"x\""}},
      {"a\tb", std::string(",\0\t", 3), false, {"a\tb"}},  // separators end at a NUL
      {"abc", "", false, {"abc"}},
      {"", ",", false, {}},
      {",,,", ",", true, {}},
  };
  for (const Case& c : cases) {
    // The stale "old" entry shows that a call without append replaces the vector's contents rather
    // than adding to them.
    Strings out{"old"};
    // The returned count must equal the number of pieces written, so the two are checked together.
    EXPECT_EQ(SplitString(c.text, out, c.separators, {.keepRaw = c.keepRaw}),
              static_cast<int>(c.expected.size()))
        << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST(SplitString, AppendKeepsEarlierEntriesAndCountsThem) {
  Strings out{"x"};
  // With append set, "x" stays in front and the result 3 counts it too, so the return value is the
  // vector's total size, not the number of new pieces.
  EXPECT_EQ(SplitString("a b", out, " ", {.append = true}), 3);
  EXPECT_THAT(out, ElementsAre("x", "a", "b"));
}

// Widths are used in turn and start again from the first when they run out: "abcdefghij" with {3,
// 4} gives "abc", "defg", then width 3 again for "hij". A width of zero or below is skipped, and a
// list with no positive width yields no pieces.
TEST(SplitFixedWidth, WrapsWidthsAndKeepsPartialLastPiece) {
  struct Case {
    std::string text;
    std::vector<int> widths;
    bool keepRaw;
    Strings expected;
  };
  // Without keepRaw the blank middle field of the coil line is trimmed to nothing and dropped, so
  // the count falls from 3 to 2.
  const Case cases[] = {
      {"abcdefghij", {3, 4}, true, {"abc", "defg", "hij"}},
      // Coil table line: three fields of six characters.
      {"  1.00 0.500 -90.0", {6, 6, 6}, false, {"1.00", "0.500", "-90.0"}},
      {"  1.00      -90.0", {6, 6, 6}, false, {"1.00", "-90.0"}},
      {"  1.00      -90.0", {6, 6, 6}, true, {"  1.00", "      ", "-90.0"}},
      {"abcdef", {0, 2, -1}, true, {"ab", "cd", "ef"}},
      {"abcdef", {0}, true, {}},
      {"abcdef", {}, true, {}},
  };
  for (const Case& c : cases) {
    Strings out;
    EXPECT_EQ(SplitFixedWidth(c.text, out, c.widths, {.keepRaw = c.keepRaw}),
              static_cast<int>(c.expected.size()))
        << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

// A small EDI-like text with CR LF line ends, as files written on Windows hold.
const Strings kLines = {
    ">HEAD\r",                    // 0
    "  LAT=-30:00:00\r",          // 1 (indented: never a keyword line)
    "DATAID=\"Site 1\"\r",        // 2
    "lat=45:10:00\r",             // 3
    "LATITUDE=12\r",              // 4
    ">INFO\r",                    // 5
    "MAXINFO=1000\r",             // 6
    "NFREQ=2\r",                  // 7
    "FREQS 1.5 2.5\r",            // 8
    "ROT 3\r",                    // 9
    "PAIR  EX  EY  7\r",          // 10
    "PAIR  HX  HY  8\r",          // 11
    "  >END \t\r",                // 12
    ">END\r",                     // 13
    "AFTER=1\r",                  // 14
};

// The key matches, ignoring case, as a prefix of a line that starts in column 0, beginning at the
// line given in position. The value is the field after the separator. A line beginning with the
// stop prefix that comes before the key ends the search with "" and -1.
TEST(GetKeyValue, PrefixStopAndPosition) {
  struct Case {
    std::string key;
    std::string stop;
    int start;
    std::string value;
    int position;
  };
  const Case cases[] = {
      {"LAT", "", 0, "45:10:00", 3},        // case ignored, indented line skipped
      {"LAT", "", 4, "12", 4},              // LAT matches LATITUDE too
      {"DATAID", "", 0, "\"Site 1\"", 2},
      {"NFREQ", ">INFO", 0, "", -1},        // stop prefix before the keyword
      {"MAXINFO", ">INF", 0, "", -1},       // stop is a prefix, not a whole line
      {"AFTER", ">END", 13, "", -1},        // the stop line may be the first one
      {"AFTER", "", 13, "1", 14},
      {">END", "", 0, "", 13},              // found, but only one field
      {"MISSING", "", 0, "", -1},
      {"LAT", "", 99, "", -1},
  };
  for (const Case& c : cases) {
    // position is both input and output: it is read as the first line to search and overwritten
    // with the matching line's index, or -1.
    int position = c.start;
    EXPECT_EQ(GetKeyValue(kLines, c.key, "=", c.stop, &position), c.value) << c.key;
    EXPECT_EQ(position, c.position) << c.key;
  }
  // A null position pointer is accepted and still finds NFREQ's value.
  EXPECT_EQ(GetKeyValue(kLines, "NFREQ", "=", "", nullptr), "2");
  // A negative start gives an empty value and leaves the pointed-to position untouched.
  int negative = -3;
  EXPECT_EQ(GetKeyValue(kLines, "LAT", "=", "", &negative), "");
  EXPECT_EQ(negative, -3);
}

// Unlike GetKeyValue, the result is the index after the matching line. The stop text must equal a
// whole line, ignoring case and the trailing CR. With separators " =", a PAIR line yields its
// first field, "HX".
TEST(GetKeyValueAt, ReturnsIndexAfterLineAndStopsOnWholeLine) {
  struct Case {
    std::string key;
    std::string stop;
    int start;
    std::string value;
    int result;
  };
  const Case cases[] = {
      {">HEAD", "", 0, "", 1},          // match in line 0 gives 1
      {"NFREQ", "", 0, "2", 8},
      {"NFREQ", ">info", 0, "", -1},    // whole stop line, case ignored, CR ignored
      {"NFREQ", ">INF", 0, "2", 8},     // a prefix of a line does not stop
      {"AFTER", ">END", 0, "", -1},     // the indented "  >END" does not stop
      {"PAIR", "", 11, "HX", 12},
      {"NFREQ", "", -1, "", -1},
  };
  for (const Case& c : cases) {
    // value starts as "old", so the cases returning -1 or a key-only line show that it is cleared
    // to "".
    std::string value = "old";
    EXPECT_EQ(GetKeyValueAt(value, kLines, c.key, " =", c.start, c.stop), c.result) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
  }
}

// The required field "hx" makes the search skip the first PAIR line and take the one holding HX,
// returning 12. An empty required field takes the first PAIR line. When no line qualifies, the
// result is -1 and the vector is emptied.
TEST(GetKeyValues, RequiredFieldSelectsTheLine) {
  Strings values{"old"};
  EXPECT_EQ(GetKeyValues(values, kLines, "PAIR", " ", 0, "", "hx"), 12);
  EXPECT_THAT(values, ElementsAre("HX", "HY", "8"));
  EXPECT_EQ(GetKeyValues(values, kLines, "PAIR", " ", 0, "", ""), 11);
  EXPECT_THAT(values, ElementsAre("EX", "EY", "7"));
  EXPECT_EQ(GetKeyValues(values, kLines, "PAIR", " ", 0, "", "HZ"), -1);
  EXPECT_THAT(values, IsEmpty());
  EXPECT_EQ(GetKeyValues(values, kLines, ">HEAD", " ", 0, "", ""), 1);
  EXPECT_THAT(values, IsEmpty());
  EXPECT_EQ(GetKeyValues(values, kLines, "PAIR", " ", 0, "rot 3", ""), -1);
}

TEST(GetKeyValuesAt, ConvertsValuesToNumbers) {
  std::vector<double> numbers{9.0};
  EXPECT_EQ(GetKeyValuesAt(numbers, kLines, "FREQS", " ", 0, ""), 9);
  EXPECT_THAT(numbers, ElementsAre(1.5, 2.5));
  EXPECT_EQ(GetKeyValuesAt(numbers, kLines, "ROT", " ", 0, ""), 10);
  EXPECT_THAT(numbers, ElementsAre(3.0));
  EXPECT_EQ(GetKeyValuesAt(numbers, kLines, "DATAID", "=", 0, ""), 3);
  EXPECT_THAT(numbers, ElementsAre(0.0));  // unreadable value
  EXPECT_EQ(GetKeyValuesAt(numbers, kLines, "FREQS", " ", 0, ">INFO"), -1);
  EXPECT_THAT(numbers, IsEmpty());
}

TEST(LineFinders, WholeLinesIgnoringCaseAndCr) {
  EXPECT_EQ(FindLineNoCase(kLines, ">end"), 13);
  EXPECT_EQ(FindLineNoCase(kLines, ">EN"), -1);
  EXPECT_EQ(FindLineNoCase({}, "x"), -1);

  EXPECT_EQ(FindTrimmedLineFrom(kLines, ">end", 0), 13);  // "  >END \t" trimmed
  EXPECT_EQ(FindTrimmedLineFrom(kLines, ">end", 13), 14);
  EXPECT_EQ(FindTrimmedLineFrom(kLines, ">end", 14), -1);
  EXPECT_EQ(FindTrimmedLineFrom(kLines, ">end", -1), -1);

  // The following line comes back without its trailing CR.
  EXPECT_EQ(GetLineAfterKey(kLines, ">info"), "MAXINFO=1000");
  EXPECT_EQ(GetLineAfterKey(kLines, "AFTER=1"), "");  // key on the last line
  EXPECT_EQ(GetLineAfterKey(kLines, "none"), "");
}

TEST(TextEdits, TrimTakeEraseRemove) {
  std::string text = "  \t ";
  EXPECT_EQ(TrimChars(text, " \t"), "");
  EXPECT_EQ(text, "");
  text = "\t a b ";
  EXPECT_EQ(TrimChars(text, " \t"), "a b");
  EXPECT_EQ(text, "\t a b ");

  // Every kind of whitespace is removed, wherever it stands, including vertical tab and form feed.
  text = "a b\tc\r\nd\v\fe";
  RemoveSpaces(text);
  EXPECT_EQ(text, "abcde");

  struct TakeCase {
    int count;
    std::string left, restLeft, right, restRight;
  };
  const TakeCase takes[] = {
      {2, "ab", "cde", "de", "abc"},
      {0, "", "abcde", "", "abcde"},
      {9, "abcde", "", "abcde", ""},
      {-1, "", "abcde", "", "abcde"},
  };
  // Both Take functions remove the taken characters from the string. A count beyond the length
  // takes everything; zero or a negative count takes nothing.
  for (const TakeCase& c : takes) {
    std::string l = "abcde";
    std::string r = "abcde";
    EXPECT_EQ(TakeLeft(l, c.count), c.left);
    EXPECT_EQ(l, c.restLeft);
    EXPECT_EQ(TakeRight(r, c.count), c.right);
    EXPECT_EQ(r, c.restRight);
  }

  // An index outside the string, 4 or -1 for "abcd", leaves it unchanged.
  const std::pair<int, std::string> erases[] = {
      {0, "bcd"}, {3, "abc"}, {1, "acd"}, {4, "abcd"}, {-1, "abcd"}};
  for (const auto& [index, expected] : erases) {
    std::string e = "abcd";
    EraseCharAt(e, index);
    EXPECT_EQ(e, expected) << index;
  }

  // The empty string counts as all digits.
  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123456789"));
  EXPECT_FALSE(IsAllDigits("12-4"));
  EXPECT_FALSE(IsAllDigits("12 "));
}

// StringToChars copies at most the field size and pads the rest with NUL. CharsToString reads up
// to the first NUL or the field's end.
TEST(FixedCharFields, FullWidthTextsSurviveARoundTrip) {
  struct Case {
    std::string text;
    std::array<char, 4> bytes;
    std::string readBack;
  };
  const Case cases[] = {
      {"AB", {'A', 'B', 0, 0}, "AB"},
      {"ABCD", {'A', 'B', 'C', 'D'}, "ABCD"},  // fills the field: no NUL
      {"ABCDEFGH", {'A', 'B', 'C', 'D'}, "ABCD"},
      {"", {0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    std::array<char, 4> field;
    // Prefilling with 'x' shows that every unused byte is overwritten.
    field.fill('x');
    StringToChars(c.text, field.data(), field.size());
    EXPECT_EQ(field, c.bytes) << c.text;
    EXPECT_EQ(CharsToString(field.data(), field.size()), c.readBack) << c.text;
  }
  // Bytes after the first NUL are ignored even when they are not NUL.
  const char stale[4] = {'A', 0, 'C', 'D'};
  EXPECT_EQ(CharsToString(stale, sizeof stale), "A");
}

}  // namespace
