// One EDI file in memory (CEdiFile): the SEG MT/EMAP data interchange text of
// standard version "SEG 1.0" with its head, the definitions of up to seven
// measurement channels and the data of every frequency, either as impedance
// tensors or as cross-power spectra. Filled from a site for export (EdiSite.h)
// and by the reader for import; this header also gives the writer, whose text
// is exactly what the program writes.
//
// The record holds its data in one of two forms:
//  - spectra form: m_spectra is not empty; frequencies, rotation angles,
//    bandwidths and spectra have one entry per frequency, and each of the four
//    flag lists one bit per frequency;
//  - impedance form: m_spectra is empty; frequencies, rotation angles and
//    impedances have one entry per frequency.
// Channels of the spectral matrices are in the order of CCrossPow: Ex, Ey,
// Hx, Hy, Hz, Rx, Ry; the first MAXMEAS of them are written, and the
// measurement ids 1 to MAXMEAS name them in that order. Odd MAXMEAS (5, 7)
// means a vertical magnetic channel HZ; MAXMEAS above 5 means two
// remote-reference channels follow.
//
// Texts of the file are 8-bit as they stand; numbers use the classic form
// (full stop as decimal point) whatever the process locale is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/estimation/ImpTensor.h"

class CEdiFile {
 public:
  // Two bit lists: 0 the XY and 1 the YX element of a flag.
  using FlagLists = std::array<std::vector<bool>, 2>;

  CEdiFile();
  ~CEdiFile();
  CEdiFile(const CEdiFile&) = default;
  CEdiFile& operator=(const CEdiFile&) = default;

  // Writes the record to a new file: path itself when no file exists there,
  // else path with "(n)" between stem and extension for the first free n
  // from 1 to 9999; an existing file is never replaced. The text is written
  // under a temporary name and renamed into place, so a failed write leaves
  // nothing behind. Returns "" on success, else "Cannot open file:"
  // followed at once by path, then ": " and the cause: the system's reason
  // (a missing folder, a full disk) or "every numbered name is taken".
  // errorCode, when given, gets 0 or the system's error number (EEXIST when
  // every name is taken).
  [[nodiscard]] std::string Write(const std::string& path, int* errorCode = nullptr) const;
  // The text of the file with CR LF line ends: HEAD, an empty line, INFO
  // (when m_info holds a line), DEFINEMEAS, the SPECTRA blocks (spectra form) or the frequency, rotation
  // and impedance blocks, then an empty line and ">END".
  void Write(std::ostream& out) const;

  // Fills the record from an EDI file (EdiRead.h tells what is accepted).
  // defaultDipole (metres) is the EX dipole length of a file that defines no
  // EX channel. Returns "" on success, "Fail to Open EDI file" when the file
  // cannot be read (the record unchanged; from a path followed by ": " and
  // why: "it does not exist.", "it is not a regular file."), or "Wrong EDI Format!" and the
  // reason when the file yields no frequency (and why, when its text is the
  // cause: UTF-16, no text, lines ended by CR alone), a block does not hold
  // what its count or the frequencies say, a frequency is not above 0, or
  // the channels of its SPECTRA blocks cannot be matched
  // (EdiSpectraChannels); the record is then partly filled and should not
  // be used. What was read but could not be taken as it stands (a position
  // that cannot be read, or a latitude beyond 90 degrees or a longitude
  // beyond 360, taken as missing) is listed in m_warnings.
  //
  // A value equal to the file's EMPTY (1.0E32 when it gives none) is a
  // missing value, never data: a frequency that is missing, or whose Zxy
  // and Zyx both are, and a SPECTRA block with a missing frequency are left
  // out; a missing element (Zxx, Zxy, Zyx, Zyy), a missing entry of a
  // SPECTRA matrix and a missing SPECTRA weight are no number (NaN), so the
  // points that need them are turned off (a missing Zxy or Zyx clears its
  // RhoX and PhsX, or RhoY and PhsY, flags here) and those that do not keep
  // their values. A missing variance, and every variance of a block the file
  // lacks, is unknown (UnknownVariance): its points stay, with no error bar.
  // A variance that no measurement gives (NaN, INF, below 0) is kept as it
  // is, and the points of its element are turned off; one of exactly 0 is
  // kept as the file states it. A missing rotation angle or elevation is 0.
  // A SPECTRA block whose AVGT is not above 0 holds no stack, and a
  // frequency given a second time (FREQ values, SPECTRA blocks) is left out;
  // so are the SPECTRA blocks after a >END line that follows a block, and
  // lines of values among the blocks that belong to none (a block header
  // damaged past reading). Every frequency, block and value left out, taken
  // as 0 or as missing, every variance that is unknown, no variance or 0,
  // and every line holding a NUL byte, is named with its place in
  // m_warnings. Comment lines (">!...") are nothing to the reader, and end
  // no section or block.
  //
  // The point flags are read where the file carries them: the RhoXFlag,
  // RhoYFlag, PhsXFlag, PhsYFlag and TipperFlag of a SPECTRA header, and
  // the RHOXFLAG, RHOYFLAG, PHSXFLAG and PHSYFLAG blocks of the impedance
  // form (one value per frequency, 0 for a point turned off), which the
  // writer adds where a point is off. A definition line given twice in a
  // file of the impedance form is one channel, no remote one; a local
  // dipole that is not above 0 or no line's length, and an azimuth beyond
  // one turn, are named and taken as missing.
  //
  // A channel that the SPECTRA blocks do not hold is missing, never zeros:
  // a block without HX or HY, or without both EX and EY, has no impedance
  // and is left out (the file is refused when every block is); a block
  // without EX (EY) has its XY (YX) points disabled; a file without a
  // channel of its own reference (the remote pair, or EX and EY of the local
  // E reference) gets the local H reference. Each is named in m_warnings.
  // SPECTRA blocks that all hold a remote pair have the remote reference,
  // whatever REFTYPE and MAXMEAS say, unless REFTYPE names a local one (LOCH,
  // LOCE); the type of the pair's channels tells its kind: magnetic (remote
  // coils, named by their channel type where the file gives no sensor) or
  // electric (remote dipoles); SPECTRA blocks without the pair leave the
  // record without remote channels. A record with remote channels whose head
  // gives no REFLAT and REFLONG takes the place of its first remote channel's
  // definition (X metres north and Y east of the measurement reference) as
  // the remote position.
  [[nodiscard]] std::string Read(const std::string& path, double defaultDipole);
  [[nodiscard]] std::string Read(std::istream& in, double defaultDipole);

  // One frequency of the spectra form as the reader takes it from its block.
  struct SpectraEntry {
    double freq = 0.0;
    double angle = 0.0;
    double bandwidth = 0.0;
    CCrossPow stack;  // in the stacks' channel order and packing, with its weight
    bool rhoX = true;
    bool rhoY = true;
    bool phsX = true;
    bool phsY = true;
    bool tipper = true;
  };
  // Takes the frequencies of a spectra-form file in their order as the
  // reader reads them, in place of the record's lists. Expect comes first
  // when the reader can count the file's block headers (at least as many as
  // it will add); Reset drops every entry taken so far (the reader starts
  // again or the file is of the impedance form).
  class SpectraSink {
   public:
    virtual ~SpectraSink() = default;
    virtual void Expect(std::size_t count) = 0;
    virtual void Add(SpectraEntry&& entry) = 0;
    virtual void Reset() = 0;
  };
  // As Read, but the frequencies of the spectra form go to sink and the
  // record's frequency lists stay empty; the impedance form fills the record
  // as Read does. Both Reads take the SPECTRA blocks of a stream that can be
  // positioned (a file) as its lines come in, holding only the lines of the
  // block being read, so a large file is never in memory whole.
  [[nodiscard]] std::string Read(const std::string& path, double defaultDipole, SpectraSink& sink);
  [[nodiscard]] std::string Read(std::istream& in, double defaultDipole, SpectraSink& sink);

  // The sections of the file, each as text pieces that carry their own LF
  // line ends (the vector is emptied first). The section's text is the
  // concatenation of its pieces.
  //
  // HEAD: the head keys (ACQDATE and ACQTIME are the acquisition time in
  // local time, FILEDATE today's local date), an empty line and the position
  // lines, with the reference site's when both its latitude and longitude
  // are not 0.
  void MakeHeadLines(std::vector<std::string>& pieces) const;
  // INFO: ">INFO MAXINFO=" with the count of m_info, its lines and an
  // empty line; nothing when m_info is empty.
  void MakeInfoLines(std::vector<std::string>& pieces) const;
  // DEFINEMEAS: MAXMEAS and one line per channel, then an empty line.
  void MakeDefineMeasLines(std::vector<std::string>& pieces) const;
  // FREQ, ZROT and the impedance blocks: ZXY always, the others only when
  // some Zyx is not 0; then, when the tippers have one entry per frequency
  // and one of them holds a value, TROT (the rotation angles again) and the
  // tipper blocks TXR.EXP, TXI.EXP, TXVAR.EXP, TYR.EXP, TYI.EXP and
  // TYVAR.EXP; then, where some point is off, the four flag blocks
  // RHOXFLAG, RHOYFLAG, PHSXFLAG and PHSYFLAG (1 on, 0 off). Nothing unless
  // frequencies, rotation angles and impedances have one length. A value
  // that is no number (a missing element, an unknown variance, the tipper
  // of a record that has none) is written as the EMPTY value.
  void MakeImpedanceLines(std::vector<std::string>& pieces) const;
  // One SPECTRA block per frequency whose stack weight is not 0. Nothing
  // unless frequencies, rotation angles, bandwidths and spectra have one
  // length.
  void MakeSpectraLines(std::vector<std::string>& pieces) const;

  std::string m_progVers;         // PROGVERS
  std::string m_dataId;           // DATAID: the site name
  int64_t m_acqTime = 0;          // ACQDATE, ACQTIME: UTC seconds since 1970
  std::string m_acqBy;            // ACQBY
  double m_lat = 0.0;             // LAT, LONG: degrees, north and east positive
  double m_lon = 0.0;
  double m_elev = 0.0;            // ELEV: metres
  double m_refLat = 0.0;          // REFLAT, REFLONG, REFELEV: the remote-reference site
  double m_refLon = 0.0;
  double m_refElev = 0.0;
  int32_t m_boxSn = 0;            // BOXSN: serial number of the recording box
  std::string m_hxId;             // sensor ids of the local induction coils
  std::string m_hyId;
  std::string m_hzId;
  double m_exDipole = 50.0;       // metres
  double m_eyDipole = 50.0;
  double m_rmtExDipole = 0.0;     // remote E dipoles, metres; with 0.0 for EX and a
  double m_rmtEyDipole = 0.0;     // remote HX id, the remote channels are magnetic
  std::string m_rmtHxId;          // sensor ids of the remote coils
  std::string m_rmtHyId;
  std::vector<double> m_freqs;        // FREQ: Hz
  std::vector<double> m_rotAngles;    // ZROT (ROTSPEC in the spectra form): degrees
  std::vector<double> m_bandwidths;   // spectra form only; not written
  std::vector<CCrossPow> m_spectra;   // per frequency the packed matrix and its weight (AVGT)
  std::vector<CImpTensor> m_impedances;  // impedance form only
  // Impedance form: per frequency the tipper in the axes of its rotation
  // angle, no number (NaN) where the record has none; empty when none has.
  // Written, not read.
  std::vector<TipperResult> m_tippers;
  FlagLists m_rhoFlags;           // RhoX, RhoY: apparent-resistivity point enabled
  FlagLists m_phsFlags;           // PhsX, PhsY: phase point enabled
  std::vector<bool> m_tipperFlags;  // spectra form: tipper point enabled; none: every one
  int32_t m_maxMeas = 5;          // MAXMEAS: 4, 5, 6 or 7 channels
  double m_azimuth = 0.0;         // degrees of the X channels; Y lies at azimuth + 90
  // Impedance reference type of the site: 0 RMT, 1 LOCH, 2 LOCE, 3 single
  // station, 8 XY data only.
  int32_t m_refCode = 2;
  // What the last Read could not take as the file gives it, one text each.
  std::vector<std::string> m_warnings;
  // Notes on what the data are (the INFO section), one line each, as the
  // export writes them and the reader reads them (comment lines left out).
  std::vector<std::string> m_info;
};

// The three position lines of the site (reference false: LAT, LONG, ELEV) or
// of the reference site (REFLAT, REFLONG, REFELEV); pieces is emptied first.
// Latitude and longitude as sign, degrees, minutes and seconds
// (-33.865 gives LAT=-33:51:54.00), the elevation in whole metres.
void MakeEdiLocationLines(std::vector<std::string>& pieces, bool reference, double lat, double lon,
                          double elev);

// The n + 2 pieces of one SPECTRA block of n channels: the header with
// frequency, rotation angle, stack weight and the four flags (and
// TipperFlag=0 for a tipper turned off), the n rows of the packed matrix
// (entries beyond the matrix are written as 0; a value that is no number as
// the EMPTY value) and an empty line; n is taken within 0 to 7 channels.
// pieces is emptied first.
void MakeEdiSpectraBlock(std::vector<std::string>& pieces, int n, double freq, double angle,
                         CCrossPow stack, bool rhoX, bool rhoY, bool phsX, bool phsY, bool tipper = true);
