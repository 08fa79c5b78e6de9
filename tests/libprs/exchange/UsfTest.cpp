// CSAMT USF files: the fixture's soundings, what a malformed file gives, and
// the site made from a sounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

#include "libprs/common/TimeHelpers.h"
#include "libprs/exchange/UsfFile.h"
#include "libprs/mt/records/MtStn.h"
#include "support/TestSupport.h"

namespace {

// Wraps the text in a string stream so the cases can hand the stream overload of ReadUsfFile a
// whole file built in memory; the fixture test and the missing-file check use the path overload
// instead.
std::string Read(const std::string& text, std::vector<CUsfSounding>& soundings) {
  std::istringstream in(text);
  return ReadUsfFile(in, soundings);
}

// One sounding's header and a table of its rows (one by default).
std::string Sounding(const std::string& array, const std::string& extra = "/POINTS: 1\n",
                     const std::string& rows = "1, 10, 100, 5, 1, 45, 2, 0\n") {
  // The sounding's header runs up to the first /END, then comes a column-header line and the table
  // up to the second /END. The "no column header" cases show that a table without its header line
  // refuses the sounding, so the line is needed even though the rows don't depend on its text.
  return "/ARRAY: " + array + "\n/SOUNDING_NAME: S\n" + extra + "/END\nINDEX, FREQ\n" + rows + "/END\n";
}

// A row of the given fields, which must read.
CUsfRow Row(const std::vector<std::string>& fields) {
  CUsfRow row;
  // An EXPECT rather than an ASSERT, because ASSERT cannot return a value here. A row that fails
  // to parse is reported and still returned. Parse only checks that each field is a number, so a
  // frequency of 0 or a resistivity of -1 parses cleanly; those rows are dropped later, when the
  // site is built.
  EXPECT_EQ(CUsfRow::Parse(fields, row), "");
  return row;
}

TEST(Usf, ReadsTheSoundingsOfTheFixture) {
  std::vector<CUsfSounding> soundings;
  // Reads through the path overload, so the fixture also exercises opening the file from disk.
  ASSERT_EQ(ReadUsfFile((zr7test::DataDir() / "exchange" / "survey.usf").string(), soundings), "");
  ASSERT_EQ(soundings.size(), 2u);
  const CUsfSounding& a = soundings[0];
  EXPECT_EQ(a.m_name, "L1");  // the second token of "/SOUNDING_NAME: L1 100"
  EXPECT_EQ(a.m_time, MakeTime(2021, 5, 4, 10, 30));
  EXPECT_EQ(a.m_profile, "L1");
  EXPECT_EQ(a.m_number, 1);
  EXPECT_EQ(a.m_txElectrodes, (std::vector<double>{0, 0, 0, 1000, 0, 0}));
  EXPECT_EQ(a.m_x, 1000.0);
  EXPECT_EQ(a.m_y, 2000.0);
  EXPECT_EQ(a.m_z, 150.5);
  EXPECT_EQ(a.m_static, 1.25);
  EXPECT_EQ(a.m_azimuth, 30.0);
  // The row of seven fields is left out and named, the indented one read;
  // the table's four rows disagree with /POINTS: 3, which is said.
  EXPECT_EQ(a.m_place, 1);
  // The count check counts every row of the table, the left-out one included. Four rows against
  // /POINTS: 3 is reported even though only three rows are kept.
  EXPECT_EQ(a.m_leftOut, (std::vector<std::string>{"row 4 of the table is left out: it has 7 fields where a row has 8.",
                                                   "the table holds 4 rows where /POINTS announces 3."}));
  ASSERT_EQ(a.m_rows.size(), 3u);
  // The third kept row is the fourth row of the file, because the seven-field row before it was
  // skipped.
  EXPECT_EQ(a.m_rows[2].m_freq, 1000.0);
  EXPECT_EQ(a.m_rows[2].m_rho, 25.0);
  EXPECT_TRUE(a.m_rows[2].m_phaseMask);
  EXPECT_FALSE(a.m_rows[1].m_rhoMask);
  EXPECT_EQ(a.m_rows[1].m_phaseError, 1.0);

  const CUsfSounding& b = soundings[1];
  EXPECT_EQ(b.m_name, "L2");
  EXPECT_EQ(b.m_place, 2);
  EXPECT_TRUE(b.m_leftOut.empty());
  EXPECT_EQ(b.m_time, 0);  // /DATE of another length: /DAYTIME is ignored
  EXPECT_EQ(b.m_x, 0.0);   // /LOCATION of two numbers
  EXPECT_EQ(b.m_y, 0.0);
  EXPECT_EQ(b.m_static, 1.0);
  EXPECT_EQ(b.m_azimuth, 0.0);
  ASSERT_EQ(b.m_rows.size(), 1u);
  EXPECT_EQ(b.m_rows[0].m_phase, -135.0);
}

TEST(Usf, ReportsWhereAFileGoesWrong) {
  const auto crOnly = [](std::string text) {
    // Turns every LF into CR, so the whole text becomes lines ended by CR alone. The reader then
    // fails to find the count and adds a hint about the line ends.
    std::replace(text.begin(), text.end(), '\n', '\r');
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    const char* error;
    std::size_t read;
  };
  // Each case gives the whole text, the exact message expected and how many soundings stay in the
  // vector. A fault in a header key or in the only sounding yields 0, while a fault in a later
  // sounding keeps the earlier ones. The "a huge count" case puts the count and /POINTS at the int
  // maximum; it still gives the shortfall message and keeps the one sounding actually present.
  const Case cases[] = {
      {"no count", Sounding("CSAMT"), "SOUNDINGS is not found in USF File!", 0},
      {"count after //END", "//END\n//SOUNDINGS: 1\n" + Sounding("CSAMT"), "SOUNDINGS is not found in USF File!", 0},
      {"count without value", "//SOUNDINGS:\n" + Sounding("CSAMT"), "SOUNDINGS is not found in USF File!", 0},
      {"count not a number", "//SOUNDINGS: many\n" + Sounding("CSAMT"), "SOUNDINGS is not found in USF File!", 0},
      {"another array", "//SOUNDINGS: 1\n" + Sounding("CSAMT2"),
       "This file is not CSAMT USF file in sounding 1; the sounding is left out.", 0},
      {"no points", "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS:\n"),
       "Number of frequency is not found in USF file! in sounding 1 (S); the sounding is left out.", 0},
      {"table without its end", "//SOUNDINGS: 2\n" + Sounding("csamt") + "/ARRAY: CSAMT\n/POINTS: 1\n/END\nINDEX\n1,2\n",
       "Error in reading USF Data! in sounding 2; the sounding is left out.", 1},
      {"no column header", "//SOUNDINGS: 1\n/ARRAY: CSAMT\n/POINTS: 1\n/END\n1, 10, 100, 5, 1, 45, 2, 0\n/END\n",
       "Error in reading USF Data! in sounding 1; the sounding is left out.", 0},
      {"fewer soundings than announced", "//SOUNDINGS: 3\n" + Sounding("CSAMT") + Sounding("CSAMT"),
       "The file holds 2 soundings where //SOUNDINGS announces 3.", 2},
      {"a huge count", "//SOUNDINGS: 2147483647\n" + Sounding("CSAMT", "/POINTS: 2147483647\n"),
       "The file holds 1 sounding where //SOUNDINGS announces 2147483647.", 1},
      // A number is wholly a number or an error naming its place, never its
      // numeric start (1OO with letters O is no 100, nor 1).
      {"letters O in a resistivity", "//SOUNDINGS: 2\n" + Sounding("CSAMT") +
           Sounding("CSAMT", "/POINTS: 2\n", "1, 10, 100, 5, 1, 45, 2, 0\n2, 20, 1OO, 5, 1, 45, 2, 0\n"),
       "Error in reading USF Data! in sounding 2 (S): row 2 of the table holds \"1OO\" as its apparent resistivity, "
       "which is not a number; the sounding is left out.",
       1},
      {"a NaN resistivity", "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 1\n", "1, 10, NaN, 5, 1, 45, 2, 0\n"),
       "Error in reading USF Data! in sounding 1 (S): row 1 of the table holds \"NaN\" as its apparent resistivity, which "
       "is not a number; the sounding is left out.",
       0},
      {"an infinite resistivity", "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 1\n", "1, 10, INF, 5, 1, 45, 2, 0\n"),
       "Error in reading USF Data! in sounding 1 (S): row 1 of the table holds \"INF\" as its apparent resistivity, which "
       "is not a number; the sounding is left out.",
       0},
      {"a frequency with junk", "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 1\n", "1, 12abc, 1, 5, 1, 45, 2, 0\n"),
       "Error in reading USF Data! in sounding 1 (S): row 1 of the table holds \"12abc\" as its frequency, which is not a "
       "number; the sounding is left out.",
       0},
      {"a phase of two points", "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 1\n", "1, 10, 1, 5, 1, 1.5.5, 2, 0\n"),
       "Error in reading USF Data! in sounding 1 (S): row 1 of the table holds \"1.5.5\" as its phase, which is not a "
       "number; the sounding is left out.",
       0},
      {"a mask that is no integer", "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 1\n", "1, 10, 1, 5, 1x, 45, 2, 0\n"),
       "Error in reading USF Data! in sounding 1 (S): row 1 of the table holds \"1x\" as its resistivity mask, which is "
       "not an integer; the sounding is left out.",
       0},
      {"a static factor with junk", "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 1\n/STATIC: 1e\n"),
       "The value \"1e\" of /STATIC is not a number in sounding 1 (S); the sounding is left out.", 0},
      {"a static factor of 0", "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 1\n/STATIC: 0\n"),
       "The value \"0\" of /STATIC is no static shift factor (0.000001 to 1000000) in sounding 1 (S); the sounding is left out.", 0},
      {"a negative static factor", "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 1\n/STATIC: -2\n"),
       "The value \"-2\" of /STATIC is no static shift factor (0.000001 to 1000000) in sounding 1 (S); the sounding is left out.", 0},
      {"a static factor beyond any curve", "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 1\n/STATIC: 1e308\n"),
       "The value \"1e308\" of /STATIC is no static shift factor (0.000001 to 1000000) in sounding 1 (S); the sounding is left out.", 0},
      {"a location in hexadecimal", "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 1\n/LOCATION: 0x10, 2, 3\n"),
       "The value \"0x10\" of /LOCATION is not a number in sounding 1 (S); the sounding is left out.", 0},
      {"a count with junk", "//SOUNDINGS: 2x\n" + Sounding("CSAMT"), "SOUNDINGS is not found in USF File!", 0},
      {"lines ended by CR alone", crOnly("//SOUNDINGS: 1\n" + Sounding("CSAMT")),
       "SOUNDINGS is not found in USF File! Its lines end with CR alone, and the reader takes lines that end with LF "
       "or CR LF.",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The vector starts with four default soundings, so the size check also shows that the reader
    // replaces what the vector held rather than appending to it.
    std::vector<CUsfSounding> soundings(4);
    EXPECT_EQ(Read(c.text, soundings), c.error);
    EXPECT_EQ(soundings.size(), c.read);
  }
  // A nonexistent path must still empty the vector that was given with one entry, and the message
  // names the path.
  std::vector<CUsfSounding> soundings(1);
  EXPECT_EQ(ReadUsfFile("/no/such.usf", soundings), "Fail to Open USF file /no/such.usf: it does not exist.");
  EXPECT_TRUE(soundings.empty());
}

// A fault in one sounding costs only that sounding: the soundings after it
// are read, each keeps its place in the file, and the text names the one
// left out by the same number.
TEST(Usf, AFaultInOneSoundingCostsOnlyThatSounding) {
  const std::string good = "1, 10, 100, 5, 1, 45, 2, 0\n";
  struct Case {
    const char* name;
    // Holds whatever goes between the good first sounding and the third one, named T, so that one
    // fault sits between two readable soundings.
    std::string second;  // the middle one of three soundings
    std::string error;
  };
  const Case cases[] = {
      {"a number that is none",
       Sounding("CSAMT", "/POINTS: 2\n", good + "2, 20, 1OO, 5, 1, 45, 2, 0\n"),
       "Error in reading USF Data! in sounding 2 (S): row 2 of the table holds \"1OO\" as its apparent resistivity, "
       "which is not a number; the sounding is left out."},
      {"a faulty table without its end",
       "/ARRAY: CSAMT\n/SOUNDING_NAME: S\n/POINTS: 1\n/END\nINDEX\n1, 10, 1OO, 5, 1, 45, 2, 0\n",
       "Error in reading USF Data! in sounding 2 (S): row 1 of the table holds \"1OO\" as its apparent resistivity, "
       "which is not a number; the sounding is left out."},
      {"a header value that is none", Sounding("CSAMT", "/POINTS: 1\n/STATIC: x\n"),
       "The value \"x\" of /STATIC is not a number in sounding 2 (S); the sounding is left out."},
      {"another array", Sounding("CSAMT2"), "This file is not CSAMT USF file in sounding 2; the sounding is left out."},
      {"no column header", "/ARRAY: CSAMT\n/POINTS: 1\n/END\n" + good + "/END\n",
       "Error in reading USF Data! in sounding 2; the sounding is left out."},
      {"no count of points", Sounding("CSAMT", "/POINTS:\n"),
       "Number of frequency is not found in USF file! in sounding 2 (S); the sounding is left out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string third = "/ARRAY: CSAMT\n/SOUNDING_NAME: T\n/POINTS: 1\n/END\nINDEX\n1, 30, 7, 1, 1, 40, 1, 1\n/END\n";
    std::vector<CUsfSounding> soundings;
    // The count announces three soundings. When the middle one is refused, the result keeps places
    // 1 and 3, and the error names sounding 2 by its place in the file, not by its index in the
    // vector.
    EXPECT_EQ(Read("//SOUNDINGS: 3\n" + Sounding("CSAMT") + c.second + third, soundings), c.error);
    ASSERT_EQ(soundings.size(), 2u);
    EXPECT_EQ(soundings[0].m_place, 1);
    EXPECT_EQ(soundings[1].m_place, 3);
    EXPECT_EQ(soundings[1].m_name, "T");
    ASSERT_EQ(soundings[1].m_rows.size(), 1u);
    // The frequency 30 proves the third sounding's table was parsed after the fault, not just its
    // header.
    EXPECT_EQ(soundings[1].m_rows[0].m_freq, 30.0);
  }
  // Soundings beyond the count are named too.
  std::vector<CUsfSounding> soundings;
  // Two soundings against a count of 1: the extra one is dropped, the message says so, and the
  // first one is kept.
  EXPECT_EQ(Read("//SOUNDINGS: 1\n" + Sounding("CSAMT") + Sounding("CSAMT"), soundings),
            "The file holds more soundings than the 1 that //SOUNDINGS announces; they are left out.");
  EXPECT_EQ(soundings.size(), 1u);
}

// A frequency given twice keeps its first row; a /POINTS count that
// disagrees with the table is said, and the rows are read all the same.
TEST(Usf, NamesAFrequencyGivenTwiceAndACountThatDisagrees) {
  std::vector<CUsfSounding> soundings;
  // Row 3 gives 1e1, which equals row 1's 10 as a number though not as text. This shows that
  // duplicates are found by value and that the first occurrence wins. The /POINTS mismatch (5
  // announced, 4 rows including the duplicate) is only a note, so the read returns no error.
  ASSERT_EQ(Read("//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 5\n",
                                               "1, 10, 100, 5, 1, 45, 2, 0\n2, 20, 50, 5, 1, 45, 2, 0\n"
                                               "3, 1e1, 70, 5, 1, 45, 2, 0\n4, 30, 70, 5, 1, 45, 2, 0\n"),
                 soundings),
            "");
  ASSERT_EQ(soundings.size(), 1u);
  EXPECT_EQ(soundings[0].m_leftOut,
            (std::vector<std::string>{"row 3 of the table is left out: its frequency 1e1 is given already by row 1.",
                                      "the table holds 4 rows where /POINTS announces 5."}));
  ASSERT_EQ(soundings[0].m_rows.size(), 3u);
  EXPECT_EQ(soundings[0].m_rows[0].m_rho, 100.0);
  // The kept rows are those of 10, 20 and 30 Hz, so index 2 is the fourth row of the file.
  EXPECT_EQ(soundings[0].m_rows[2].m_freq, 30.0);
}

// A row is read, left out with its reason, or refuses the sounding when
// its numbers give no finite impedance; the other rows are read.
TEST(Usf, NamesEveryRowLeftOutAndRefusesNumbersBeyondAnyImpedance) {
  // A valid 20 Hz row follows each case's row, so every sounding keeps at least one row even when
  // the case's row is dropped.
  const std::string good = "9, 20, 50, 5, 1, 45, 2, 1\n";
  struct Case {
    const char* name;
    std::string row;
    std::string leftOut;  // the reason of a row left out
    std::string error;    // of a refused sounding
  };
  const Case cases[] = {
      {"a frequency of 0", "1, 0, 100, 5, 1, 45, 2, 0", "its frequency 0 is not above 0", ""},
      {"a negative frequency", "1, -10, 100, 5, 1, 45, 2, 0", "its frequency -10 is not above 0", ""},
      {"a negative resistivity", "1, 10, -1e2, 5, 1, 45, 2, 0", "its apparent resistivity -1e2 is not above 0", ""},
      {"a zero resistivity", "1, 10, 0, 0, 1, 45, 2, 0", "its apparent resistivity 0 is not above 0", ""},
      {"a resistivity of -0", "1, 10, -0, 0, 1, 45, 2, 0", "its apparent resistivity -0 is not above 0", ""},
      {"a resistivity too small for a number", "1, 10, 1e-400, 0, 1, 45, 2, 0",
       "its apparent resistivity 1e-400 is not above 0 (it is too small for a number and reads as 0)", ""},
      {"a frequency too small for a number", "1, 1.5e-400, 100, 5, 1, 45, 2, 0",
       "its frequency 1.5e-400 is not above 0 (it is too small for a number and reads as 0)", ""},
      // Kept (ARowWhoseErrorIsBelowZeroKeepsItsValues).
      {"a negative resistivity error", "1, 10, 100, -5, 1, 45, 2, 0", "", ""},
      {"a negative phase error", "1, 10, 100, 5, 1, 45, -2, 0", "", ""},
      {"a phase of 400 degrees", "1, 10, 100, 5, 1, 400, 2, 0",
       "its phase 400 is beyond a turn (-360 to 360 degrees)", ""},
      {"a phase of -360.5 degrees", "1, 10, 100, 5, 1, -360.5, 2, 0",
       "its phase -360.5 is beyond a turn (-360 to 360 degrees)", ""},
      {"a phase of a whole turn", "1, 10, 100, 5, 1, -360, 2, 0", "", ""},
      {"an empty field", "1, 10, , 5, 1, 45, 2, 0", "its apparent resistivity field is empty", ""},
      // Kept: an error the file does not give is unknown
      // (MissingValues.AnErrorTheUsfOrAtFileDoesNotGiveIsUnknown).
      {"an empty resistivity error", "1, 10, 100, , 1, 45, 2, 0", "", ""},
      {"an empty phase error", "1, 10, 100, 5, 1, 45, , 0", "", ""},
      {"an empty last field", "1, 10, 100, 5, 1, 45, 2,", "its phase mask field is empty", ""},
      {"seven fields", "1, 10, 100, 5, 1, 45, 2", "it has 7 fields where a row has 8", ""},
      {"nine fields", "1, 10, 100, 5, 1, 45, 2, 0, 7", "it has 9 fields where a row has 8", ""},
      {"a comma after the last field", "1, 10, 100, 5, 1, 45, 2, 0,", "", ""},
      {"a resistivity of 1e308", "1, 10, 1e308, 5, 1, 45, 2, 0", "",
       "Error in reading USF Data! in sounding 1 (S): row 1 of the table (frequency 10, apparent resistivity 1e308, "
       "resistivity error 5) gives an impedance or error bar beyond any number; the sounding is left out."},
      {"a frequency of 1e308", "1, 1e308, 100, 5, 1, 45, 2, 0", "",
       "Error in reading USF Data! in sounding 1 (S): row 1 of the table (frequency 1e308, apparent resistivity 100, "
       "resistivity error 5) gives an impedance or error bar beyond any number; the sounding is left out."},
      {"an error of 1e308", "1, 10, 100, 1e308, 1, 45, 2, 0", "",
       "Error in reading USF Data! in sounding 1 (S): row 1 of the table (frequency 10, apparent resistivity 100, "
       "resistivity error 1e308) gives an impedance or error bar beyond any number; the sounding is left out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CUsfSounding> soundings;
    // /POINTS: 2 matches the two lines, so no count note mixes into m_leftOut.
    const std::string text = "//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 2\n", c.row + "\n" + good);
    EXPECT_EQ(Read(text, soundings), c.error);
    // A refused sounding must leave nothing behind; the leftOut and site checks do not apply to
    // it.
    if (!c.error.empty()) {
      EXPECT_TRUE(soundings.empty());
      continue;
    }
    // Each case is judged on its own: a failure goes on to the next.
    if (soundings.size() != 1u) {
      ADD_FAILURE() << soundings.size() << " soundings";
      continue;
    }
    const CUsfSounding& sounding = soundings[0];
    if (c.leftOut.empty()) {
      EXPECT_TRUE(sounding.m_leftOut.empty());
      EXPECT_EQ(sounding.m_rows.size(), 2u);
    } else {
      EXPECT_EQ(sounding.m_leftOut, (std::vector<std::string>{"row 1 of the table is left out: " + c.leftOut + "."}));
      EXPECT_EQ(sounding.m_rows.size(), 1u);
      // Guarded so that an empty m_rows is reported as a wrong frequency instead of being indexed
      // out of range.
      EXPECT_EQ(sounding.m_rows.empty() ? 0.0 : sounding.m_rows[0].m_freq, 20.0);
    }
    // Every point of the site is a finite number.
    CMtStn site;
    FromUsfSounding(site, sounding);
    // Builds the site even from the kept rows and checks that no point of any frequency is NaN or
    // infinite under the site's own impedance reference type.
    for (const CMtFreq& f : site.m_freqs) EXPECT_FALSE(NonFinitePoints(f, site.m_impRefType).Any()) << f.m_freq;
  }
}

// A row whose resistivity error is below 0 keeps its resistivity and phase:
// its XY point, which has no error bar, is turned off and named by the
// point rule, as an EDI point with a variance below 0 is. The phase error
// has no part in the import: below 0 it changes nothing.
TEST(Usf, ARowWhoseErrorIsBelowZeroKeepsItsValues) {
  std::vector<CUsfSounding> soundings;
  // Row 1 has a resistivity error of -5 and row 2 a phase error of -2; all three rows are read,
  // and m_leftOut stays empty.
  ASSERT_EQ(Read("//SOUNDINGS: 1\n" + Sounding("CSAMT", "/POINTS: 3\n",
                                               "1, 10, 100, -5, 1, 45, 2, 1\n2, 20, 50, 5, 1, 30, -2, 1\n"
                                               "3, 30, 70, 7, 1, 60, 2, 1\n"),
                 soundings),
            "");
  ASSERT_EQ(soundings.size(), 1u);
  EXPECT_TRUE(soundings[0].m_leftOut.empty());
  CMtStn site;
  std::string off;
  // Passing a string pointer collects the text that names the turned-off points. Here that text
  // covers the resistivity and phase at 10 Hz, counted as two points.
  FromUsfSounding(site, soundings[0], &off);
  EXPECT_EQ(off, "2 points beyond what a measurement can give turned off (the XY apparent resistivity and phase "
                 "at 1.0000e+01 Hz)");
  ASSERT_EQ(site.m_freqs.size(), 3u);
  const struct {
    double freq, rho, error, phase;
    bool on;
  } rows[] = {{10.0, 100.0, -5.0, 45.0, false}, {20.0, 50.0, 5.0, 30.0, true}, {30.0, 70.0, 7.0, 60.0, true}};
  for (const auto& row : rows) {
    const auto it = std::find_if(site.m_freqs.begin(), site.m_freqs.end(),
                                 [&](const CMtFreq& f) { return f.m_freq == row.freq; });
    ASSERT_NE(it, site.m_freqs.end()) << row.freq;
    EXPECT_EQ(it->m_bRhoX, row.on) << row.freq;
    EXPECT_EQ(it->m_bPhsX, row.on) << row.freq;
    double error = 0.0;
    // The error pointer is filled by CalcRhoXy and then checked below: NaN for the negative error,
    // otherwise the file's own value.
    EXPECT_NEAR(it->CalcRhoXy(&error, ImpRefType::XyOnly, 1.0), row.rho, 1e-9 * row.rho) << row.freq;
    EXPECT_NEAR(it->CalcPhaseXy(nullptr, ImpRefType::XyOnly), row.phase, 1e-9) << row.freq;
    // No error bar of 0 for an error below 0: none at all.
    if (row.error < 0.0) {
      EXPECT_TRUE(std::isnan(error)) << row.freq;
    } else {
      EXPECT_NEAR(error, row.error, 1e-9 * row.rho) << row.freq;
    }
  }
}

TEST(Usf, DatesAndDayTimes) {
  // /DAYTIME is read as decimal hours, so 10.5 gives 10:30. It counts only alongside a /DATE of
  // eight digits in a row; without a valid date the time is 0. A day time as large as 1e300 is
  // ignored and leaves the date at midnight.
  const std::pair<std::string, int64_t> cases[] = {
      {"/DATE: 20210504\n/DAYTIME: 10.5\n", MakeTime(2021, 5, 4, 10, 30)},
      {"/DATE: 20210504\n", MakeTime(2021, 5, 4, 0, 0)},
      {"/DAYTIME: 10\n", 0},
      {"/DATE: 2021-05-04\n/DAYTIME: 10\n", 0},
      {"/DATE: 2021MMDD\n", 0},
      {"/DATE: 20210504\n/DAYTIME: 1e300\n", MakeTime(2021, 5, 4, 0, 0)},
  };
  for (const auto& [keys, time] : cases) {
    std::vector<CUsfSounding> soundings;
    // /POINTS goes after the date keys because Sounding's extra header replaces its default
    // /POINTS line.
    ASSERT_EQ(Read("//SOUNDINGS: 1\n" + Sounding("CSAMT", keys + "/POINTS: 1\n"), soundings), "") << keys;
    EXPECT_EQ(soundings[0].m_time, time) << keys;
  }
}

TEST(Usf, ASoundingBecomesAnXyOnlySite) {
  CUsfSounding sounding;
  sounding.m_name = "L1";
  sounding.m_time = 1000;
  sounding.m_azimuth = 30.0;
  sounding.m_static = 1.25;
  sounding.m_x = 100.0;
  sounding.m_y = 200.0;
  sounding.m_z = 5.0;
  // Only the first and fourth rows survive. The zero frequency, the resistivity of -1 and the
  // infinite resistivity are dropped. The fourth row keeps a resistivity of 0, which becomes a
  // zero impedance.
  sounding.m_rows = {Row({"1", "10", "100", "5", "1", "45", "2", "0"}), Row({"2", "0", "100", "5", "1", "45", "2", "1"}),
                     Row({"3", "20", "-1", "5", "1", "45", "2", "1"}), Row({"4", "20", "0", "5", "1", "45", "2", "1"}),
                     Row({"5", "20", "1", "5", "1", "45", "2", "1"})};
  // Set after parsing, because the text "INF" would be refused by Parse.
  sounding.m_rows.back().m_rho = std::numeric_limits<double>::infinity();  // made by hand: no impedance
  CMtStn site;
  FromUsfSounding(site, sounding);
  EXPECT_EQ(site.m_siteName, "L1");
  EXPECT_EQ(site.m_startTime, 1000);
  EXPECT_EQ(site.m_planeY, 100.0);  // x is east
  EXPECT_EQ(site.m_planeX, 200.0);
  EXPECT_EQ(site.m_elev, 5.0);
  EXPECT_EQ(ToInt(site.m_impRefType), 8);
  EXPECT_EQ(ToInt(site.m_teTmMode), 1);
  EXPECT_EQ(site.m_staticShift[0], 1.25);
  EXPECT_EQ(site.m_staticShift[1], 1.0);
  EXPECT_EQ(ToInt(site.m_tipRefType), 2);  // untouched
  // Rows without a positive frequency or with a negative resistivity hold no impedance.
  ASSERT_EQ(site.m_freqs.size(), 2u);
  const CMtFreq& f = site.m_freqs[0];
  EXPECT_EQ(f.m_angle, 30.0);
  // An apparent resistivity of 100 at 10 Hz with phase 45 gives equal real and imaginary parts. 50
  // + 50i has a squared magnitude of 5000, and 0.2 * 5000 / 10 = 100.
  EXPECT_NEAR(f.m_tensor.Zxy.real(), 50.0, 1e-12);
  EXPECT_NEAR(f.m_tensor.Zxy.imag(), 50.0, 1e-12);
  EXPECT_NEAR(f.m_tensor.VarZxy, 6.25, 1e-12);  // 12.5 * 5^2 * 10^2 / 5000
  EXPECT_EQ(f.m_tensor.Zyx, std::complex<double>());
  // The first row's resistivity mask of 1 turns the XY resistivity on, and its phase mask of 0
  // turns the XY phase off. The YX and tipper flags stay on.
  EXPECT_TRUE(f.m_bRhoX);
  EXPECT_FALSE(f.m_bPhsX);
  EXPECT_TRUE(f.m_bRhoY && f.m_bPhsY && f.m_bTipper);
  EXPECT_EQ(f.m_crossPow.Weight, 0.0);
  // The apparent resistivity comes back from the tensor.
  EXPECT_NEAR(f.CalcRhoXy(nullptr, ImpRefType{8}, 1.0), 100.0, 1e-9);
  EXPECT_EQ(site.m_freqs[1].m_tensor.VarZxy, 0.0);  // a zero impedance has no variance
}

TEST(Usf, ErrorBarsAreTheFilesErrorsInOhmMetres) {
  // Frequency, apparent resistivity and its error as the file states them.
  const double rows[][3] = {{10.0, 100.0, 5.0}, {0.125, 2500.0, 300.0}, {8192.0, 3.5, 0.07}, {1.0, 1.0, 0.0}};
  for (const auto& [freq, rho, error] : rows) {
    SCOPED_TRACE(freq);
    CUsfSounding sounding;
    // std::to_string writes six decimals, for example "0.125000" and "0.070000", so Parse has to
    // accept that form. The phase error field is 9, yet the phase bar checked below ignores it.
    sounding.m_rows = {Row({"1", std::to_string(freq), std::to_string(rho), std::to_string(error), "1", "-135", "9", "1"})};
    CMtStn site;
    FromUsfSounding(site, sounding);
    ASSERT_EQ(site.m_freqs.size(), 1u);
    // Starting at -1 shows that both calls actually write their error outputs.
    double rhoError = -1.0;
    double phaseError = -1.0;
    EXPECT_NEAR(site.m_freqs[0].CalcRhoXy(&rhoError, ImpRefType::XyOnly, 1.0), rho, 1e-9 * rho);
    EXPECT_NEAR(rhoError, error, 1e-9 * rho);
    // First order, d(rho)/rho = 2 d(phase): the phase bar follows the
    // resistivity's, in degrees.
    EXPECT_NEAR(site.m_freqs[0].CalcPhaseXy(&phaseError, ImpRefType::XyOnly), -135.0, 1e-9);
    // For the first row, 5 / (2 * 100) = 0.025 radians, which is about 1.432 degrees. That is not
    // the file's 9, because the file's phase error is not used.
    EXPECT_NEAR(phaseError, error / (2.0 * rho) * 180.0 / std::numbers::pi, 1e-9);
  }
}

}  // namespace
