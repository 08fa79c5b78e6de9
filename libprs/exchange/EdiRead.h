// The pieces of the EDI reader (CEdiFile::Read): measurement definitions,
// value blocks, SPECTRA blocks and degree texts.
//
// The reader is lenient. It loads the file as lines, each trimmed, empty
// lines dropped, and searches that list for each key wherever it stands,
// comparing letter case neither in keys nor in words; a key is found on a
// line that begins with it (LAT also finds LATITUDE=). A missing key gives a
// default value. A number is the whole of its text: a value of a data block
// or a SPECTRA header that is not wholly a number refuses the file, naming
// its place; a number of the head or of a definition that is not is taken
// as missing, with a warning that names it (CEdiFile::m_warnings). A value
// equal to the file's EMPTY value is missing.
//
// Data are read in the impedance form when the file has a FREQ block (FREQ,
// ZROT and the Z blocks), else as a sequence of SPECTRA blocks. Spectral
// matrices are 7 by 7 in the channel order of CCrossPow, brought there from
// the file's channel order (EdiSpectraChannels).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libprs/mt/estimation/CrossPow.h"

// One measurement definition (a >EMEAS or >HMEAS line).
struct CEdiMeas {
  std::string m_chType;    // upper case: EX, EY, HX, HY or HZ
  std::string m_sensorId;  // H channels: the coil's serial
  double m_id = 0.0;       // ID; 0 when the line has none
  bool m_hasId = false;    // the line gives an ID
  double m_dipole = 0.0;   // E channels: metres
  double m_azimuth = 0.0;  // AZM: degrees
  // The values of the line that are not wholly a number ("AZM=12abc"),
  // taken as missing.
  std::vector<std::string> m_unreadable;
};

// The block ">KEY ... //count" (also "> KEY") as read: count numbers from
// the lines after its header, separated by blanks, tabs or commas and spread
// over the lines in any way (ParseEdiNumber). found is false, error empty,
// when the file has no such header. error says why a block that was found
// cannot be read: a count that is not an integer above 0, a piece that is not
// a number (named, with its place in the block), the next block's header or
// the end of the lines before count values, or more numbers than the count.
struct EdiValueBlock {
  bool found = false;
  std::vector<double> values;
  std::string error;
};
EdiValueBlock ReadEdiBlock(const std::vector<std::string>& lines, const std::string& key);

// ReadEdiBlock's values; false, with values empty, when the block is missing
// or cannot be read.
[[nodiscard]] bool ReadEdiBlockValues(const std::vector<std::string>& lines, const std::string& key,
                        std::vector<double>& values);

// One SPECTRA block as the file holds it: its header values and the count
// values of its matrix, row by row in the file's channel order and packing.
struct EdiSpectraBlock {
  int next = -1;           // index of the line after the block; -1: none read
  std::size_t number = 0;  // its place among the file's SPECTRA blocks (from 1), as error texts name it
  std::string error;       // why a block that was found cannot be read
  int channels = 0;        // n of a count of n * n
  std::vector<double> values;  // n * n, row by row
  double freq = 0.0;       // FREQ (required)
  double angle = 0.0;      // ROTSPEC; 0 when missing
  double bandwidth = 0.0;  // BW; 0 when missing
  double weight = 1.0;     // AVGT; 1 when missing
  bool rhoX = true;        // the four flags; set when missing, or when their
  bool rhoY = true;        // value is not an integer
  bool phsX = true;
  bool phsY = true;
  bool tipper = true;      // TipperFlag, which the program writes only for a tipper turned off
};

// Reads the first SPECTRA block at or after line start. The count after
// "//" must be a square n * n; its values are read as one stream from the
// lines after the header, separated by blanks, tabs or commas, however they
// wrap. No block: next -1 and error empty. A block that has no FREQ, a count
// that is not a square, fewer values than the count before the next header
// or more values than the count: next -1 and error says which, naming the
// block by number (its place among the file's SPECTRA blocks).
EdiSpectraBlock ReadEdiSpectraBlock(const std::vector<std::string>& lines, int start, std::size_t number = 1);

// Where the channels of the file's SPECTRA matrices go in the program's
// stacks (CCrossPow order: Ex, Ey, Hx, Hy, Hz, Rx, Ry). The file's channel
// order is the ID list of its >=SPECTRASECT section, each ID taking the
// channel type (CHTYPE) of its >EMEAS or >HMEAS line; without a list, its
// definitions, the first of each ID in the order of the IDs and then those
// that repeat an ID; without definitions, the program's own order. Of two
// channels of a type, the one with the lower ID is the local channel and the
// other (with RX and RY) the remote pair, wherever the list places them;
// where the IDs repeat, the first in the list is the local one: a remote
// pair named by the IDs of the local HX and HY is still the remote pair,
// read from its own rows and columns (and when they hold the local H again,
// the estimate is the local-reference one).
struct EdiChannelMap {
  std::vector<int> slots;              // per file channel: its stack channel; -1 for none
  // The channels placed although they repeat an earlier ID: "HX 11.001".
  std::vector<std::string> repeated;
  // The channel types (CHTYPE) of the file's channels in the Rx and Ry
  // slots: "HX", "RX", "EX"...; empty for a slot no channel takes.
  std::array<std::string, 2> reference;
  // Why the channels cannot be placed: a >=SPECTRASECT list that cannot be
  // read, IDs it names that no definition has ("... names the channel IDs
  // 21, 22, which no >EMEAS or >HMEAS line defines."), or an ID defined as
  // two types. The file is refused with it.
  std::string error;
  bool operator==(const EdiChannelMap&) const = default;
};
EdiChannelMap EdiSpectraChannels(const std::vector<std::string>& lines);

// The 7 x 7 stack of one block. The writers of spectra-form files store,
// with S(i, j) = <X_i conj(X_j)>, the auto powers on the diagonal, Re S(i, j)
// below it (i > j) and Im S(i, j) of that element below at the mirrored
// place (j, i) above it; the stack packs S by its own rule (CrossPow.h).
// channels maps the file's channels as EdiSpectraChannels gives them
// (EdiChannelMap::slots).
CCrossPow EdiSpectraToStack(const EdiSpectraBlock& block, const std::vector<int>& channels);

// A number of an EDI value block: a number that is the whole piece
// (separators around it aside) by the rules of ParseNumber (NumberHelpers.h),
// which also takes the Fortran D exponent ("5.000000D+01" is 50) and reads a
// value too small for a double as 0; or a spelled-out non-finite value:
// "NaN" as a quiet NaN, "INF" and "INFINITY" (signed or not) as an infinity,
// and so do the Windows forms 1.#INF (infinity), 1.#IND, 1.#QNAN and 1.#SNAN
// (NaN), digits after them allowed. Nothing for a text that is not wholly a
// number ("12abc", "1.5.5", "0x10", "1e") or too large a value.
std::optional<double> ParseEdiNumber(std::string_view text);

// The measurement list: for each of EX, EY, HX, HY, HZ the first two
// definitions of that channel type in the file, sorted by ID (a second
// definition with the ID of the first stays after it: it is the remote one).
void CollectEdiMeas(const std::vector<std::string>& lines, std::vector<CEdiMeas>& list);

// The first definition line of a channel type into first and, when second is
// given, the next one into second (its channel type empty when there is
// none). The form the program writes (ID, CHTYPE, AZM and one more value)
// gives an E channel its dipole length and an H channel its sensor id, and
// so does an H line of that form without AZM. The standard form with the
// electrode coordinates X, Y, X2, Y2 gives the distance between the
// electrodes as dipole length and, without AZM, their direction (degrees
// from X towards Y) as azimuth. Any other form gives dipole length 50.0 and
// no sensor id. A value that is the file's EMPTY value is missing, and so is
// one that is not wholly a number (listed in m_unreadable): a missing
// azimuth or ID is 0, a missing dipole length 50.0. False when the type has
// no definition.
[[nodiscard]] bool ParseEdiMeas(const std::vector<std::string>& lines, const std::string& chType, CEdiMeas& first,
                  CEdiMeas* second);

// Indexes of the first and the second record of a channel type in the list;
// -1 for each that is absent. In a sorted list the first is the local
// channel and the second the remote-reference one.
void FindEdiMeasPair(const std::vector<CEdiMeas>& list, const std::string& chType, int32_t& first,
                     int32_t& second);

// Degrees of a position text, white space ignored: "degrees:minutes:seconds",
// "degrees:minutes.decimals" or decimal degrees, signed with '-' or '+'
// (45:30:0.00 gives 45.5, -0:30:0.00 gives -0.5, +127:7:34.907 gives
// 127.126363..., -37.5123 gives -37.5123). A leading label N, S, E or W is
// skipped; S and W make the value negative (N:12:30 gives 12.5). Nothing
// for a text that is none of these forms ("nan:00:00", "LAT:12:30").
std::optional<double> ParseEdiDegrees(const std::string& text);
// ParseEdiDegrees, 0.0 for a text it cannot read.
double ParseDms(const std::string& text);

// Sorts by ID ascending; records of equal ID keep their order.
void SortEdiMeasById(std::vector<CEdiMeas>& list);
