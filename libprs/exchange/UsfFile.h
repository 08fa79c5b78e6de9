// CSAMT soundings from a USF text file: one file holds several soundings,
// each a header of keyed lines and a table of apparent resistivity and phase
// by frequency; each sounding becomes a site with an XY impedance per row.
//
// Layout as read (lines trimmed, empty lines dropped, keys matched at the
// start of a line without regard to letter case, a key's value the second
// token of the line cut at ':', ',' and blanks):
//   //SOUNDINGS: count            before any //END line
//   /ARRAY: CSAMT                 begins each sounding's header
//   /DATE: YYYYMMDD  /DAYTIME: decimal hours  /SOUNDING_NAME: name
//   /PROFILE  /SOUNDING_NUMBER  /POINTS: rows  /TX_ELECTRODES  /LOCATION: x, y, z
//   /STATIC: factor  /AZIMUTH: degrees
//   /END                          ends the header
//   INDEX, ...                    the table's column header
//   index, freq, rho, rho error, rho mask, phase, phase error, phase mask
//   /END                          ends the table
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class CMtStn;

// One table row.
struct CUsfRow {
  // The row of the eight fields index (not used), frequency, apparent
  // resistivity, its error, resistivity mask, phase (degrees), its error,
  // phase mask, into row. Every number must be wholly a finite number (blanks
  // around it aside; an empty field is no number, NaN: a value the file does
  // not give, never 0) and every mask wholly an integer,
  // true only for 1. Returns "" or what is wrong: "holds \"1OO\" as its
  // apparent resistivity, which is not a number" (NaN and INF are none).
  [[nodiscard]] static std::string Parse(const std::vector<std::string>& fields, CUsfRow& row);

  double m_freq = 0.0;      // Hz
  double m_rho = 0.0;       // apparent resistivity, ohm-metres
  double m_rhoError = 0.0;  // ohm-metres; NaN where the file leaves it empty (unknown)
  double m_phase = 0.0;     // degrees
  double m_phaseError = 0.0;  // NaN where the file leaves it empty
  bool m_rhoMask = false;   // the resistivity point is used
  bool m_phaseMask = false;
};

// One sounding.
class CUsfSounding {
 public:
  // Reads the header of the sounding whose search starts at line start (the
  // //SOUNDINGS line for the first, the line after the previous table for
  // the others). rows gets the row count of /POINTS, tableStart the line
  // after the header's /END (-1 when there is none). Returns "" or "This
  // file is not CSAMT USF file" (no /ARRAY: CSAMT) or "Number of frequency is
  // not found in USF file!" (no /POINTS value), or names a value of
  // /POINTS, /DAYTIME, /LOCATION, /STATIC or /AZIMUTH that is not wholly a
  // number ("The value \"1.2x\" of /STATIC is not a number").
  [[nodiscard]] std::string ReadHeader(const std::vector<std::string>& lines, int start, int32_t& rows, int& tableStart);
  // Reads the table from line start; rows, the count of /POINTS, only
  // reserves room. Rows, counted from 1 after the INDEX line, are left out,
  // each named with its reason in m_leftOut ("row 4 of the table is left
  // out: it has 7 fields where a row has 8."), when they do not have eight
  // comma-separated fields (commas after the last field aside), have an
  // empty field other than the two errors, a frequency or apparent
  // resistivity not above 0 (0, -0, a
  // value too small for a number such as 1e-400), a phase beyond a turn
  // (more than 360 degrees either way), or a frequency that an earlier row
  // kept already gives; a row whose resistivity or phase error is below 0 is
  // kept (FromUsfSounding turns off its point). A table whose row
  // count disagrees with rows is named there too ("the table holds 3 rows
  // where /POINTS announces 4."). A row kept whose resistivity error is
  // empty (unknown: its point has no error bar) or exactly 0 (kept as the
  // file states it) is named in m_notes, each kind once ("rows 2 and 5 of
  // the table give no resistivity error: their errors are unknown, and
  // their points have no error bar."; "row 1 of the table gives a
  // resistivity error of 0: an error of exactly 0, as the file states it, is
  // kept."). Returns the line after the table's /END,
  // or -1 when there is no INDEX column header or no /END, or a row cannot
  // be read (CUsfRow::Parse), or its numbers give an impedance or error bar
  // beyond any number (1e308); problem, when given, then says which: "row 3
  // of the table holds ...".
  [[nodiscard]] int ReadTable(const std::vector<std::string>& lines, int start, int32_t rows,
                              std::string* problem = nullptr);

  int32_t m_place = 0;             // the sounding's place in the file, from 1 (0 for one made otherwise)
  double m_static = 1.0;           // static-shift factor (/STATIC)
  double m_azimuth = 0.0;          // degrees (/AZIMUTH)
  std::string m_name;              // /SOUNDING_NAME
  std::string m_profile;           // /PROFILE, not used
  int32_t m_number = 0;            // /SOUNDING_NUMBER, not used
  int64_t m_time = 0;              // UTC seconds since 1970 (/DATE and /DAYTIME)
  double m_rxDipole = 50.0;        // receiver dipole length, metres
  double m_lat = 0.0;              // degrees; no key sets them
  double m_lon = 0.0;
  double m_x = 0.0;                // /LOCATION, metres: x east, y north, z elevation
  double m_y = 0.0;
  double m_z = 0.0;
  std::vector<double> m_txElectrodes;  // /TX_ELECTRODES, not used
  std::vector<CUsfRow> m_rows;     // the table in file order
  std::vector<std::string> m_leftOut;  // the rows ReadTable left out, each with its reason, and a count
                                       // of rows that disagrees with /POINTS
  std::vector<std::string> m_notes;    // the rows kept whose resistivity error is unknown or 0
};

// Reads every sounding that //SOUNDINGS announces. soundings is emptied
// first; it gets the soundings that were read, each with its place. A
// fault in one sounding costs only that sounding: the reading goes on after
// its table's /END. Returns "" when all were read, else one line for each
// thing left out:
//   "Fail to Open USF file" (the path version adds the file and why:
//   "Fail to Open USF file /d/a.usf: it is not a regular file.");
//   "SOUNDINGS is not found in USF File!" (no count before //END, or a
//   count that is not a number), followed, when the text is the cause, by
//   why (" It is UTF-16 text, ...");
//   a sounding's error ("Error in reading USF Data!" for its table) followed
//   by " in sounding ", its place from 1, its name in brackets when it has
//   one, for a row that cannot be read ": " and what is wrong with it, and
//   "; the sounding is left out." ("Error in reading USF Data! in sounding 1
//   (L1): row 3 of the table holds \"1OO\" as its apparent resistivity, which
//   is not a number; the sounding is left out.");
//   "The file holds 2 soundings where //SOUNDINGS announces 3.";
//   "The file holds more soundings than the 2 that //SOUNDINGS announces;
//   they are left out.";
//   "No sounding after sounding 2 can be read: its table has no end (/END)."
// A number is never read by its numeric start.
[[nodiscard]] std::string ReadUsfFile(const std::string& path, std::vector<CUsfSounding>& soundings);
[[nodiscard]] std::string ReadUsfFile(std::istream& in, std::vector<CUsfSounding>& soundings);

// Fills a newly constructed site from a sounding: name, time, elevation (z),
// plane east (x) and north (y), dipole lengths 50 m, azimuth, TE/TM mode 1
// (XY is TM), the XY static-shift factor, impedance reference type 8 (XY
// only), and one record per row with a positive frequency and a resistivity
// not below 0, all of its numbers and its point finite (an unknown error
// aside): Zxy = sqrt(5 f rho) (cos phase + i sin phase) at the site's
// azimuth, variance 12.5 e |e| f^2 / |Zxy|^2 (e the resistivity error; 0
// when Zxy is 0; an error below 0 gives a variance below 0, which gives no
// error bar, so the point rule turns the point off; an error the file does
// not give, NaN, gives an unknown variance, UnknownVariance: the point stays
// as its masks say, with no error bar), so that the point's error bar is e
// ohm-metres (its phase error bar follows from it: e / (2 rho) radians; the
// file's phase error has no place of its own), the RhoX and PhsX flags from
// the masks. Points beyond what a measurement can give are turned off and
// named in turnedOff when given (DisableImpossiblePoints; "" when none is).
void FromUsfSounding(CMtStn& site, const CUsfSounding& sounding, std::string* turnedOff = nullptr);
