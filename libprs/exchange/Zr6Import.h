// Results of the older Zr6 box: a data folder with one index file, named "@"
// or "@l", holding one line per site, and one data file per site with its
// impedance tensors by frequency.
//
// Index line (trimmed; only lines longer than 20 characters count): pieces
// cut at blanks and '='; at least 17. Piece 0 is the site name, 8 the plane
// east and 10 the plane north coordinate (metres), 14 and 16 the Ex and Ey
// dipole lengths in centimetres. The site's data file lies beside the index
// file and is named by the letter "z" (index "@") or "w" (index "@l")
// followed by the site name, without extension.
//
// Data file (trimmed, empty lines dropped): pairs of lines. The first of a
// pair has 7 pieces: the frequency (Hz) and a second piece that is "0" for a
// pair to skip; the second has 8: real and imaginary parts of Zxx, Zxy, Zyx
// and Zyy, which times sqrt(5 f) give the tensor. Other pairs are skipped;
// pairing does not resynchronise, and a last odd line is ignored. A number
// of either file is the whole of its piece: a piece that is not refuses the
// site, naming its place, never gives a different number.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class CMtStn;

// Reads the sites of an index file into sites (emptied first), corrects the
// sign of their XY and YX impedances (FixImportedPhase) and returns true when
// sites holds at least one site. error is "" or the messages of the index
// lines that failed with one, each once, one a line: "Fail to Open "
// followed by the index or data path, the index path followed by " is not
// valide Zr6 @ file!" for an index file named other than "@" and "@l", or
// where a number of a line or of its data file is not one
// (ParseZr6IndexLine, ReadZr6DataFile).
bool ImportZr6Files(const std::string& indexPath, std::vector<CMtStn>& sites, std::string& error);

// Fills a newly constructed site from one index line: name, plane position,
// dipole lengths, azimuth 90, reference type 3 (single station), TE/TM mode 1
// (XY is TM), the data file's last write time as start time, and the records
// of its data file. False (error set only as ImportZr6Files says) when the
// line has fewer than 17 pieces, the index file has another name, the data
// file is missing (or the site name is no plain file name), or the data file
// gives no record. A coordinate or dipole length that is not wholly a number
// ("12abc", "1.5.5", "NaN") refuses the line: error "<index path>: the line
// of <site> holds "12abc" as its east coordinate, which is not a number."
bool ParseZr6IndexLine(CMtStn& site, const std::string& indexPath, const std::string& line, std::string& error);

// Replaces the site's records by those of a data file, highest frequency
// first: tensor from the pair, rotation angle 0, all flags set, no cross
// powers. True when the site holds a record afterwards; error "Fail to Open "
// followed by the path when the file cannot be read, or the path, ": " and
// the problem of ReadZr6Data.
bool ReadZr6DataFile(CMtStn& site, const std::string& path, std::string& error);
// The same from a stream. A frequency or tensor value of a pair that is not
// wholly a number refuses the whole file (no record, false), and so does a
// value that times sqrt(5 f) is beyond a double; problem, when given, gets
// where: "line 4 holds "12abc" as its frequency, which is not a number", ""
// otherwise. Pairs skipped by their form (pieces, a second piece "0") are
// not read further.
bool ReadZr6Data(CMtStn& site, std::istream& in, std::string* problem = nullptr);

// Turns the XY (YX) impedances of the site by 180 degrees when the sum of
// its enabled XY phases (YX phases of -Zyx) is below 0: records without
// cross powers negate Zxy (Zyx), records with cross powers reverse Ex (Ey).
void FixImportedPhase(CMtStn& site);
