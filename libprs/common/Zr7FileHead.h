// Descriptor of one TS file (CZr7FileHead) and the dataset item that pairs a
// local file with its remote-reference files (TsDatasetItem). Datasets built
// from these are what a site or a noise test is processed from.
//
// The per-frequency segment cross powers that processing keeps for a file
// group live with the site record, not here, so that this library does not
// depend on the MT library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TsHead;

class CZr7FileHead {
 public:
  // The floating-point numbers of the head that a processing takes from a
  // file (ImpossibleNumber): its position (latitude, longitude,
  // elevation), its dipole lengths, its Ex azimuth and its declination.
  enum HeadNumbers : unsigned {
    kPosition = 1,
    kDipoles = 2,
    kAzimuth = 4,
    kDeclination = 8,
    kAllNumbers = 15,
  };

  // Site rules of IsSameSite.
  enum SiteRule : int32_t {
    kSameBoxSerial = 0,
    kSameLocation = 1,
    kSameSiteName = 2,
    kSameFileName = 3,
  };

  // Opens the TS file at path, fills the descriptor from its head and the
  // end of its records (CZr7TsFile::RecordsEndTime) and stores the path and
  // the distance threshold (metres). False when the file cannot be opened,
  // is no TS file, or holds less than one whole record.
  [[nodiscard]] bool ReadFromTsFile(const std::string& path, double threshold);

  // As ReadFromTsFile, and says why the file would add nothing to
  // processing: "not a TS file", "its head gives an impossible sample rate
  // (N Hz)" (not one the box records: 75, 6000 or 192000 Hz), "its head
  // gives an impossible start time (YYYY-MM-DD HH:MM)" (the fields as they
  // stand, no date and time of the years 1970 to 9999), "its head gives an
  // unknown E gain code (N)" (or H gain code, for a file with magnetic
  // channels; IsBoxGainCode), "too short to
  // hold a record", "all its records are disabled", "all its records are
  // damaged" or "all its records are disabled or damaged"; "" when it can
  // take part. The records' blocks are read up to the first enabled sound one.
  // A head number of those named by numbers (HeadNumbers) that no setup
  // gives (NaN, infinite, or beyond IsPossibleNumber) refuses the file: "its
  // head gives an impossible declination (nan)" (ImpossibleNumber). Name
  // only the numbers that every use of the file divides by or takes (the
  // site processing leaves out no more than what such a number spoils,
  // CMtStn::PrepareDataset).
  [[nodiscard]] std::string ReadForProcessing(const std::string& path, double threshold,
                                              unsigned numbers = kAllNumbers);

  // The first of the head numbers named by numbers (HeadNumbers) that no
  // setup of a box gives, as its name and value: one that is NaN or
  // infinite ("latitude (nan)", "Ex dipole length (inf)", "Ex azimuth
  // (-inf)"), a dipole length other than 0 outside what a crew can lay out
  // ("Ex dipole length (1e-30)", "Ey dipole length (3e+38)";
  // IsPossibleNumber) or an angle beyond a turn ("declination (400)"); ""
  // when there is none.
  std::string ImpossibleNumber(unsigned numbers = kAllNumbers) const;
  // Every one of them, in that form, in the order latitude, longitude,
  // elevation, Ex and Ey dipole length, Ex azimuth, declination.
  std::vector<std::string> ImpossibleNumbers(unsigned numbers = kAllNumbers) const;

  // Why the electric channels cannot be divided by the dipole lengths: "its
  // head gives an impossible Ex dipole length (nan)" (or 1e-30, 3e+38: no
  // length a crew lays out) or "its Ey dipole length is not above 0 (-5)",
  // for the first of Ex and Ey that is so; "" when both are lengths above 0
  // that a crew can lay out.
  std::string DipoleFault() const;

  // True when value can stand in the head as a number of group (one of
  // HeadNumbers): a finite number and, for a dipole length, 0 (no line) or
  // a length of kShortestDipole to kLongestDipole metres either way; for the
  // Ex azimuth or the declination, an angle of at most one turn either way
  // (kLargestHeadAngle).
  static bool IsPossibleNumber(unsigned group, double value);

  // The shortest dipole a crew lays out: its electrodes are about as wide
  // (a pot is 5 to 10 cm across), so a shorter line measures nothing but
  // the electrodes' own offset. The longest: a line the box's cables and a
  // field crew lay out is at most a few kilometres; 10 km is beyond any. A
  // flipped exponent bit makes an 80 m line 1e-30 m or 3e38 m.
  static constexpr double kShortestDipole = 0.1;    // metres
  static constexpr double kLongestDipole = 10000.0;  // metres
  // A bearing of the head (Ex azimuth, declination) beyond one turn either
  // way is no setup's: the box's own entry takes no more.
  static constexpr double kLargestHeadAngle = 360.0;  // degrees

  // Fills every head-derived member from a head (remote flag back to 0; the
  // texts up to their NUL or field end; floats widened). The versions and the
  // record-count correction are not kept.
  void SetFromTsHead(const TsHead& head);

  // True when both files come from the same box with the same gains and their
  // spans overlap (SpansOverlap).
  bool OverlapsInTime(const CZr7FileHead& other) const;

  // When the file's records end: m_endTime when known, else start + record
  // interval x record count.
  int64_t EndTime() const;

  // True when the file that starts first (this one on equal starts) ends
  // (EndTime) strictly after the other starts.
  bool SpansOverlap(const CZr7FileHead& other) const;

  // True when both files come from the same box at the same sample rate and
  // their spans overlap: they hold the same time of the box twice (a copy, or
  // a file joined from the others).
  bool HoldsSameTime(const CZr7FileHead& other) const;

  // The same-site test of this descriptor's site rule and distance threshold:
  // equal box serials; a geodesic distance (GRS80, this descriptor's position
  // first, elevations ignored) strictly below the threshold, false for
  // positions that are not numbers; equal site names or equal file stems,
  // ignoring letter case. False for any other rule.
  bool IsSameSite(const CZr7FileHead& other) const;

  uint32_t m_chipId1 = 0;
  uint32_t m_chipId2 = 0;
  uint32_t m_chipId3 = 0;
  std::string m_path;          // full path of the TS file (UTF-8)
  int64_t m_startTime = 0;     // UTC seconds since 1970
  int32_t m_boxSn = 0;
  int32_t m_remote = 0;        // 0 base (local) file, 1 remote-reference file
  int32_t m_nch = 0;           // channel count
  int32_t m_sampleRate = 0;    // Hz
  int32_t m_nsamp = 0;         // samples per record per channel
  int32_t m_nrec = 0;          // whole records, computed from the file size
  // When the records end (the last one's time plus the interval), beyond
  // start + interval x records in a file that lacks records; 0 when not
  // known (a descriptor made from a head alone or read from a project).
  int64_t m_endTime = 0;
  int32_t m_eGain = 0;
  int32_t m_hGain = 0;
  int32_t m_recInterval = 0;   // seconds from one record's start to the next
  int32_t m_lineFreq = 0;      // power-line frequency, Hz
  double m_exDipole = 0.0;     // metres
  double m_eyDipole = 0.0;     // metres
  double m_exAzimuth = 0.0;    // degrees
  double m_declination = 0.0;  // degrees
  double m_lat = 0.0;          // degrees
  double m_lon = 0.0;          // degrees
  double m_elev = 0.0;         // metres
  std::string m_hxCoil;
  std::string m_hyCoil;
  std::string m_hzCoil;
  std::string m_textA;         // head text field A, carried along unchanged
  std::string m_textB;         // head text field B, carried along unchanged
  std::string m_comment;
  std::string m_siteName;
  std::string m_operator;
  int32_t m_siteRule = kSameBoxSerial;
  double m_distThreshold = 10.0;  // metres, used by the location rule
};

// True for the sample rates the box records and the program processes: 75,
// 6000 and 192000 Hz.
bool IsBoxSampleRate(int32_t rate);

// True for the gain codes of the box's channels, whose gain the program
// knows: 1, 2, 5, 10 and 20.
bool IsBoxGainCode(int32_t code);

// One local TS file with the remote-reference files recorded at the same time
// by another box. A dataset (vector of items) is one MT site or noise test.
struct TsDatasetItem {
  CZr7FileHead local;
  std::vector<CZr7FileHead> remotes;
};
