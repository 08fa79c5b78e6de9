// Results of the older Zr6 box: a data folder with one index file, named "@"
// or "@l", holding one line per site, and one data file per site with its
// impedance tensors by frequency.
//
// Index line (trimmed; every line that is not empty counts): pieces
// cut at blanks and '='; at least 17. Piece 0 is the site name, 8 the plane
// east and 10 the plane north coordinate (metres), 14 and 16 the Ex and Ey
// dipole lengths in centimetres. The site's data file lies beside the index
// file and is named by the letter "z" (index "@") or "w" (index "@l")
// followed by the site name, without extension.
//
// Data file (trimmed, empty lines dropped): pairs of lines. The first of a
// pair has 7 pieces: the frequency (Hz) and a second piece that is "0" for a
// pair to skip; the second has 8: real and imaginary parts of Zxx, Zxy, Zyx
// and Zyy, which times sqrt(5 f) give the tensor. Other pairs are left out,
// each named with its reason (a pair marked to be skipped aside); pairing
// does not resynchronise, and a last odd line is left out too. A number of
// either file is the whole of its piece: a piece that is not refuses the
// site, naming its place and saying that the site is left out, never gives
// a different number. A piece that stands for no finite number ("nan",
// "inf", "1e999") costs only what needs it: a frequency so written leaves
// the pair out; a tensor value makes its element missing (no number, which
// an export writes as its mark of a missing value) and turns off the points
// of that element (Zxy the XY points, Zyx the YX points), the pair's other
// points kept; both named.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class CMtStn;

// Reads the sites of an index file into sites (emptied first), corrects the
// sign of their XY and YX impedances (FixImportedPhase) and returns true when
// sites holds at least one site. error is "" or names, each once, one a
// line, what was left out and why: "Fail to Open " followed by the index or
// data path; the index path and " gives no site: " with why its text cannot
// be read (UTF-16, no text); the index path followed by " is not valide Zr6
// @ file!" for an index file named other than "@" and "@l"; every index line
// that gives no site (a short one as a line of too few pieces), and every pair of data
// lines left out (ParseZr6IndexLine, ReadZr6DataFile). The sites read are
// good whatever error says.
bool ImportZr6Files(const std::string& indexPath, std::vector<CMtStn>& sites, std::string& error);

// Fills a newly constructed site from one index line: name, plane position,
// dipole lengths, azimuth 90, reference type 3 (single station), TE/TM mode 1
// (XY is TM), the data file's last write time as start time, and the records
// of its data file. False, with error saying why, when the index file has
// another name (" is not valide Zr6 @ file!"), the line has fewer than 17
// pieces, its site name is no plain file name, its data file is missing, a
// folder or not a regular file ("<index path>: the line of S3 is left out: its
// data file <path> does not exist."), or the data file gives no record
// (ReadZr6DataFile). A coordinate or dipole length that is not wholly a
// number ("12abc", "1.5.5", "NaN") refuses the line: error "<index path>:
// the line of <site> holds "12abc" as its east coordinate, which is not a
// number: its site is left out." error may also name data lines left out
// when the site is read.
bool ParseZr6IndexLine(CMtStn& site, const std::string& indexPath, const std::string& line, std::string& error);

// Replaces the site's records by those of a data file, highest frequency
// first: tensor from the pair, its variances unknown (UnknownVariance: the
// file gives no errors, so no point has an error bar and an export writes
// its mark of a missing value), rotation angle 0, all flags set, no cross
// powers. True when the site holds a record afterwards; error "Fail to Open "
// followed by the path, ": ", why and ": its site is left out." when the
// file cannot be read, else one line per line
// left out and the problem of ReadZr6Data, each as the path, ": " and the
// text (the first ten lines left out, then how many more), and a line that
// names the points turned off as beyond what a measurement can give
// (DisableImpossiblePoints, by the site's reference type).
bool ReadZr6DataFile(CMtStn& site, const std::string& path, std::string& error);
// The same from a stream. A frequency or tensor value of a pair that is not
// wholly a number refuses the whole file (no record, false); problem, when
// given, gets where: "line 4 holds "12abc" as its frequency, which is not a
// number: its site is left out". problem also says why a file that gives
// no record gives none (empty, UTF-16 or no text, every pair left out or
// marked to be skipped); "" when records were read. Pairs skipped by their
// form are not read further: leftOut, when given, names each with its
// reason ("lines 5 and 6 are left out: the frequency -5 is not above 0";
// "the frequency nan is no finite number"), apart from those marked to be
// skipped (a second piece "0"). A tensor value that stands for no finite
// number ("nan", "inf", "1e999"), or that times sqrt(5 f) is beyond a
// double, keeps its pair as a record whose element is missing, named in
// leftOut: "line 4 holds "nan" as its real part of Zxy, which is no finite
// number: the XY points at 10 Hz are turned off" (a diagonal element: "Zxx
// at 10 Hz is missing").
bool ReadZr6Data(CMtStn& site, std::istream& in, std::string* problem = nullptr,
                 std::vector<std::string>* leftOut = nullptr);

// Turns the XY (YX) impedances of the site by 180 degrees when the sum of
// its enabled XY phases (YX phases of -Zyx) is below 0: records without
// cross powers negate Zxy (Zyx), records with cross powers reverse Ex (Ey).
// A record that holds no data, and a phase that is no number, take no part
// in the sum.
void FixImportedPhase(CMtStn& site);
