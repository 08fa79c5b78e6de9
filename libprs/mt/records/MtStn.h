// One MT site (CMtStn): the base record plus its place on the profile, the
// remote-reference box, reference and rotate types, TE/TM mode, static-shift
// values, its per-frequency results and the TS file groups it was processed
// from with their segment cross powers. Also the record of a short-circuit
// noise test and of the document's undo copy.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "libprs/common/Zr7FileHead.h"
#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStnBase.h"

// The segment cross powers of one file group at one target frequency.
class CFreqSegments {
 public:
  double m_freq = 0.0;  // Hz, a copy of the plan's target frequency
  std::deque<CCrossPow> m_segments;  // negative weight: rejected segment
};

// A file group of a site: a local TS file with its remote-reference files,
// and the group's segment sets (one per target frequency of its sample rate,
// filled only when segments are kept).
struct MtFileGroup : TsDatasetItem {
  MtFileGroup() = default;
  explicit MtFileGroup(TsDatasetItem item) : TsDatasetItem(std::move(item)) {}
  std::vector<CFreqSegments> segments;
};

// How ProcessTs treats a site's files.
struct ProcessTsOptions {
  bool hasHz = false;         // process the Hz channel (tipper)
  bool useInputNet = true;    // calibrate E with the electrode input network
  bool stackOn = true;        // stack the segments robustly
  bool keepSegments = false;  // fill the groups' segment sets (stack editing)
  double minFreq = 0.0;       // lowest target of 75 Hz data
  // Threads for the records of this site; 0 or 1: the calling thread only.
  // A pool of several sites gives each its share of the cores
  // (InnerThreadsPerSite).
  unsigned threads = 1;
  // The engine of the robust stacking's trial orders; without it one of
  // the site's own, seeded with kRobustStackSeed: the same files give the
  // same results bit for bit on every run and any number of threads.
  std::mt19937* rng = nullptr;
  // When given, receives what was left out on the way, one line each: the
  // files left out for their heads and the head numbers nothing takes
  // (CMtStn::PrepareDataset); per file, its skipped damaged records
  // (SkippedRecordsText) and the count of local records skipped for a
  // fault of the box's clock ("N records of PATH skipped: a clock fault
  // repeated their time"), for want of a remote record of their time ("...
  // skipped: no remote record of their time"), because the remote file that
  // holds their time could not be read ("... skipped: their remote file
  // REMOTE could not be read") or was skipped for its head ("... skipped:
  // their remote file REMOTE was left out"); "" when nothing was. The
  // caller's own string: sites on other threads have their own.
  std::string* notes = nullptr;
};

// Threads each of `sites` sites processed at once may use so that all of
// them together use no more than `cores` (0: the machine's hardware
// threads): at least one.
unsigned InnerThreadsPerSite(size_t sites, unsigned cores = 0);

// What the stack editing page shows of one frequency: per file group that
// holds a segment set there, in group order, the group's local TS file name
// (without folder), start and end time (UTC seconds; the end where the
// file's records end, CZr7FileHead::EndTime), one kept bit per
// segment (weight above 0), the single-station apparent resistivities and
// phases (XY, YX), the electric amplitudes (Ex, Ey in nV/m per root hertz,
// and the remote Rx, Ry with a remote E reference) and the magnetic ones (Hx,
// Hy in pT per root hertz, and Rx, Ry with a remote H reference), each one
// value per segment, and a copy of the segment set.
struct FreqStackData {
  std::vector<std::string> fileNames;
  std::vector<int64_t> startTimes;
  std::vector<int64_t> endTimes;
  std::vector<std::vector<bool>> masks;
  std::vector<std::array<std::vector<double>, 2>> rho;
  std::vector<std::array<std::vector<double>, 2>> phase;
  std::vector<std::vector<std::vector<double>>> ePsd;
  std::vector<std::vector<std::vector<double>>> hPsd;
  std::vector<CFreqSegments> saved;
};

// The fields a site adds to the base record, copied as one value by
// CMtStn's assignment.
struct MtStnData {
  double m_planeX = 0.0;       // position in the plane of the profile, metres
  double m_planeY = 0.0;
  double m_azimuth = 0.0;      // Ex azimuth plus declination, degrees: the original axes
  double m_offset = 0.0;       // distance along the profile, metres
  int32_t m_rmtBoxSn = 0;      // box of the remote-reference files
  double m_rmtLat = 0.0;       // position of the remote box; latitude and
  double m_rmtLon = 0.0;       // longitude both 0: no remote reference
  double m_rmtElev = 0.0;
  double m_rmtExAzimuth = 0.0; // degrees
  double m_rmtExDipole = 0.0;  // metres; 0: channel absent at the remote box
  double m_rmtEyDipole = 0.0;
  std::string m_rmtHxCoil;     // empty: no remote magnetic channels
  std::string m_rmtHyCoil;
  ImpRefType m_tipRefType = ImpRefType::LocalE;  // reference type of the tipper estimate
  ImpRefType m_impRefType = ImpRefType::LocalE;  // reference type of the impedance estimate
  RotateType m_rotateType = RotateType::OrigAxis;  // how the results were last rotated
  bool m_enabled = true;       // takes part in multi-site pages, sections, exports
  TeTmMode m_teTmMode = TeTmMode::Undefined;
  std::array<double, 6> m_staticShift = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  std::vector<CMtFreq> m_freqs;           // results, normally by frequency descending
  std::vector<MtFileGroup> m_fileGroups;  // the groups the site was processed from
  // Who the site is in a document's site list, which gives every site that
  // joins it a number of its own (0: none yet); copies carry it, so that the
  // undo copy of a site and the site itself share it. Not stored.
  uint64_t m_id = 0;
};

class CMtStn : public CMtStnBase, public MtStnData {
 public:
  // Slots of the six static-shift values.
  enum StaticShift {
    kSsXyFactor = 0,   // multiplies the XY apparent resistivities
    kSsYxFactor = 1,   // multiplies the YX apparent resistivities
    kSsXyAvgRho = 2,   // XY average apparent resistivity
    kSsYxAvgRho = 3,   // YX average apparent resistivity
    kSsXyRefRho = 4,   // XY smoothed reference resistivity
    kSsYxRefRho = 5,   // YX smoothed reference resistivity
  };

  CMtStn() = default;
  // A copy starts from the default record and is then assigned, so its coil
  // calibration folder is empty and its keep-segments flag off.
  CMtStn(const CMtStn& other);
  // Copies the base record and MtStnData, except the coil calibration
  // folder, which keeps this record's value; the keep-segments flag stays.
  CMtStn& operator=(const CMtStn& other);
  // Moves take everything, those two fields included.
  CMtStn(CMtStn&& other) noexcept = default;
  CMtStn& operator=(CMtStn&& other) noexcept = default;
  ~CMtStn() override = default;

  static std::unique_ptr<CMtStn> CreateObject() { return std::make_unique<CMtStn>(); }

  // Stores the record, or loads it into this record (see MtStnArchive.cpp for
  // the layout); a record whose schema word is not 1 is refused with
  // CArchiveException in both directions. Loading fills a fresh record (keeping only this record's
  // keep-segments flag, which decides whether stored file groups are kept)
  // and replaces this one only when the whole record was read; impossible
  // counts or sizes throw CArchiveException.
  void Serialize(CArchive& ar) override;
  // The storing half of Serialize, which leaves the record as it is: ar must
  // be a storing archive. Several threads may store one record at once.
  void Store(CArchive& ar) const;

  // Clears freqs, then appends the frequency of every entry of every plan
  // whose rate equals the given rate exactly, level by level.
  void GetPlanFreqs(int32_t rate, std::vector<double>& freqs) const;

  // ----- Processing -------------------------------------------------------------
  // Turns the TS file groups of one site into its per-frequency results:
  // copies the groups (by rate descending, then start), fills the record from
  // their descriptors (PrepareDataset), reads every enabled record of every
  // local file with the remote record of the same time, accumulates the
  // calibrated window spectra into cross-power stacks and segments per target
  // frequency (ReadTsSpectra) and, with options.stackOn, stacks the segments
  // robustly (RobustStack(0.2, 0.9, 0.8, 20.0)).
  //
  // refChoice: 0 local H, 1 local E, 2 single station, 3 remote H, 4 remote
  // E, 5 remote E and H, 6 short-circuit noise test.
  //
  // Returns "" on success, else the first error: "Dataset is empty!",
  // "Failed to Open File " + path, a calibration error (ApplyCalibration),
  // a read error of an enabled local record, the reasons of the local files
  // left out for their heads when no file is left (see PrepareDataset),
  // "Impossible declination (nan) in " + path when no local file gives the
  // orientation of the axes, and "A03: no result: not one record of its
  // files gave a stack" (the site name, else its first local file's name)
  // followed by ":" and the notes' lines when no target holds a stack (every
  // record damaged, or none with a remote record it can use); notes then
  // stay empty. A remote file that cannot be opened costs only the records
  // it would pair, counted as "their remote file R could not be read".
  // Local records without a remote
  // record of the same time (found by its time wherever it lies in the remote
  // files) are skipped and counted, damaged records (a block without its
  // tag, a sample that is not a finite number or one beyond what a box can
  // record, kTsBoxSampleLimit), local or remote, skipped
  // and named, both in options.notes: no such sample reaches a result. A
  // site never takes one box's time twice: of records
  // of the same box, rate and time in several files (a copy, a file joined
  // from the others) only the first file's, in processing order, is read;
  // a later record of a file whose time repeats that of an earlier one of
  // the same file (a fault of the box's clock) is skipped and counted. The
  // notes also name the files left out for their heads and the head numbers
  // that no setup gives and that nothing takes (PrepareDataset), a file
  // that ends inside a record (CZr7TsFile::CutRecordNote), and, each line
  // beginning with the site's name and first local file ("A03
  // (10000020240612080.TS2): "), a band whose targets no record reached
  // ("no result in the 6000 Hz band: its 22 frequencies are left out") or
  // the targets of a band that no record reached ("no result at 3 of the 23
  // frequencies of the 6000 Hz band (...): they are left out"), the points
  // beyond what a measurement can give, turned off, and the coils
  // calibrated with the dummy coil file (DummyCoilNote; each coil's reason
  // on a line of its own, ApplyCalibration), and a five-channel file whose
  // head gives no Hz coil id ("No Hz coil id in the head of PATH: its Hz
  // channel is not processed"). A target that no record reached is not
  // kept as a record.
  // Never throws.
  //
  // Touches only this record, its copy of the groups and its own TS file
  // objects: sites may be processed on any threads at the same time. With
  // options.threads above 1 the records' spectra and cross powers are spread
  // over that many threads; the results are the same bit for bit.
  [[nodiscard]] std::string ProcessTs(const std::vector<TsDatasetItem>& groups,
                        const std::string& calibrationFolder, RefChoice refChoice,
                        const ProcessTsOptions& options);
  // Fills the record from the descriptors of its file groups: identity,
  // gains, dipoles and coils of the first local file, position, remote
  // fields by choice, file names, time span, one fresh spectral plan per
  // sample rate and one empty frequency record per target. A head number
  // refuses only what it would spoil. A local file whose dipole length is
  // not a number above 0 would spoil every impedance of its records: unless
  // the choice is the short-circuit test (which divides by no dipole), its
  // group is left out and named in notes ("File PATH skipped: its Ex dipole
  // length is not above 0 (0)", "... skipped: its head gives an impossible
  // Ey dipole length (nan)"), and with no group left those lines are the
  // error; its path stays among the file names. A remote choice without
  // remote files in the first group left falls back to 1 (LocE). With a
  // remote E reference (4, 5) a remote file whose dipoles are so is
  // skipped (RemoteFileFault) and named alike. The azimuth of the axes is
  // declination plus Ex azimuth of the first local file that gives both as
  // numbers; with none, "Impossible declination (nan) in " + the first
  // file's path (the short-circuit test takes 0). The position and the
  // remote box's fields come from the files that give each as a number (0
  // when none does). Every other head number that is not finite is named in
  // notes as not used ("Not used: the impossible elevation (nan) in the
  // head of PATH"), each file once. "Dataset is empty!" without groups.
  [[nodiscard]] std::string PrepareDataset(bool hasHz, RefChoice& refChoice, bool keepSegments, double minFreq,
                                           std::string& notes);
  // Reads the records of every group and accumulates their cross powers
  // (see ProcessTs; options.useInputNet, keepSegments and threads are used);
  // refCode is the reference choice as PrepareDataset left it. What was
  // left out on the way is appended to notes (ProcessTsOptions::notes). The
  // record's position becomes the mean of the groups' positions, each
  // coordinate over the files that give it as a number.
  [[nodiscard]] std::string ReadTsSpectra(RefChoice refCode, const ProcessTsOptions& options, std::string& notes);
  // Replaces each frequency record's stack by the robust stack of its
  // segments (RobustStackCrossPow with the impedance reference type) and
  // empties the segment list; with threads above 1 on that many threads
  // (RobustStackCrossPowLists), with the same results. The frequencies draw
  // their trial orders from rng in turn, or from one engine of the fixed
  // seed (kRobustStackSeed) without it.
  void RobustStack(double fraction, double quality, double ratio, double minWeight,
                   std::mt19937* rng = nullptr, unsigned threads = 1);
  // Corrects a dipole wired the wrong way round: over the records with cross
  // powers, when the circular mean of the XY phase lies outside 0 .. 90
  // degrees, Ex is reversed; when that of the YX phase (of -Zyx) does, Ey is
  // reversed. Stacks, segments and the groups' segment sets are reversed
  // alike. The azimuth and the records' angles stay: the reversed channel
  // is in the measurement axes, and the site rotates as one without the
  // wrong wiring would.
  void FixPhaseQuadrant();

  // ----- Site-level operations ------------------------------------------------
  // Remote-reference kind from the remote fields: -1 none (remote latitude
  // and longitude both 0 and no remote box serial), 4 "RmtE" without a
  // remote Hx coil, else 5 "RmtEH" when both remote dipole lengths are
  // non-zero and 3 "RmtH" when not.
  RefChoice GetRmtRefCode() const;
  // Label of a reference type: 0 the remote kind's ("RmtH", "RmtE",
  // "RmtEH"; "LocE" without a remote reference), 1 "LocH", 2 "LocE", any
  // other "".
  std::string GetRefTypeName(ImpRefType refType) const;
  // Display title: the name (or "Site " and position + 1), a blank, the label
  // of the tipper (tipper true) or impedance reference type, " (lat, lon)"
  // with 5 decimals, and when the start time is above 0 "--SN:" and the box
  // serial (only when above 0) and "; " with the local start time to the
  // minute ("YYYY-MM-DD hh:mm", the offset in force at that time), and for
  // a site calibrated with the dummy coil file "; dummy coil calibration ("
  // with its channels (DummyCoilChannels) and ")".
  std::string GetTitle(int32_t position, bool tipper) const;
  // The name, or "Site" followed by position + 1 when the name is empty.
  std::string GetStnName(int32_t position) const;
  // The name the site's pages give it (the start of GetTitle): the name, or
  // "Site " and position + 1 when the name is empty.
  std::string GetPageName(int32_t position) const;
  // Distance between the plane positions of the two sites, metres.
  double GetPlaneDistance(const CMtStn& other) const;

  // Stores the rotate type and turns every frequency record: 0 to the
  // measurement azimuth, 1 and 2 to the Swift strike making Zxy or Zyx the
  // larger, 3 to the fixed strike, 4 by a further 90 degrees. Records with
  // cross powers turn them (CCrossPow::RotateByType), others their tensor.
  // A record's segments turn with it, so they stay in the record's axes. Any
  // other type changes nothing. A turn mixes every element into every
  // other: a point that a missing value (no number) leaves without a finite
  // number may show; the caller holds the site to the rule of what a point
  // can be (RefuseImpossiblePoints), which names it.
  void RotateImp(RotateType rotateType, double fixedStrike);

  // Keeps the records from lowest to highest frequency kept and removes the
  // others; a limit of 0 or less is not used, and a band given upside down is
  // taken the right way round. True when records were removed.
  [[nodiscard]] bool DeleteFreqs(double lowest, double highest);

  // Merges another site into this one: the earlier start and later end time,
  // the other's file names and file groups appended, and each of its records
  // merged into the first record of exactly the same frequency (else
  // appended): the RhoX and RhoY flags of either record; two stacks are
  // merged by weight after turning this one (with its segments) to the
  // other's angle; two tensors are averaged (values and variances) after
  // turning this one to the other's angle; a record with a stack is kept
  // over one with a tensor only; the other's segments are appended. The
  // records end by frequency descending. A site merged from others is none
  // of them: its identity (m_id) is cleared. The coils either site was
  // calibrated with the dummy for stay named (m_dummyCoils). A merged record
  // may show a point the rule of what a point can be refuses: the caller
  // holds the site to it (CombineDupSites).
  void MergeFreqs(const CMtStn& other);

  // Rebuilds the record at exactly freq from the file groups' kept segments:
  // masks holds one bit vector per group that has a segment set at freq, in
  // group order; segment k of a set is kept (weight made positive) when its
  // bit is set and rejected (weight made negative) when it is clear; a
  // segment without a bit keeps its state. The kept segments, merged by
  // weight and turned from the measurement axes (in which processing made
  // them) to the record's angle, become the record's stack (segment list
  // emptied, RhoX, RhoY, PhsX, PhsY on, and off again where the new stack
  // is beyond what a measurement can give: ImpossiblePoints, named in
  // turnedOff when given, else "" there); with nothing kept only those
  // four flags go off. Returns a copy of the record, or a default record
  // when the site has none at freq.
  CMtFreq MakeFreqFromStacks(double freq, const std::vector<std::vector<bool>>& masks,
                             std::string* turnedOff = nullptr);

  // "Reverse Zxy Phase" (element 0) and "Reverse Zyx Phase" (element 1): a
  // dipole wired the wrong way round is a fault of the measurement axes, so
  // the reversal acts there whatever angle a record is turned to: every
  // record as ReverseRecordPhase does with the site's azimuth, and the file
  // groups' segment sets (held in the measurement axes) as
  // ReverseSegmentSet does, so that a restack from the sets keeps the
  // reversal. As after RotateImp, the caller holds the site to the rule of
  // what a point can be.
  void ReversePhase(int element);
  // Reverses electric channel 0 (Ex) or 1 (Ey) in every file group's segment
  // sets.
  void ReverseSegmentSets(int channel);

  // ----- Stack editing (MtStnStacks.cpp) --------------------------------------
  // The stack editing page's data at exactly freq (FreqStackData). Returns
  // the number G of file groups holding a segment set at freq. When no group
  // holds any segment set it returns 0 and leaves out untouched; otherwise
  // out is emptied and gets one entry per such group, in group order (G = 0
  // empties it).
  int32_t RecalcFromStacks(double freq, FreqStackData& out) const;
  // Exchanges, group by group in order, the site's first segment set at the
  // frequency of saved[0] with the next saved set, so that saved then holds
  // what the site held (a second call with the same vector undoes the
  // first). False for an empty vector, and when more groups hold a set at
  // that frequency than saved has sets (those before are exchanged).
  [[nodiscard]] bool UndoStackProcess(std::vector<CFreqSegments>& saved);

  // ----- Static shift (profile/StaticShift.cpp) -------------------------------
  // Static-shift slots 2 and 3: the mean of the XY (YX) apparent
  // resistivities of every record whose RhoX (RhoY) flag is set and that
  // holds data, with the impedance reference type and no static-shift
  // factor; 0 when there is none. A site of XY data only (reference type 8)
  // gets no YX mean. Values that are not finite are passed over. Only the
  // records whose frequency lies within [freqMin, freqMax] count (every
  // record by default).
  void GetAvgRho(double freqMin = 0.0, double freqMax = std::numeric_limits<double>::infinity());

  // ----- Resistivity section (profile/EmapSectionBuilder.cpp) -----------------
  // The XY curve of the section builder, by ascending frequency: log10 f,
  // log10 of 0.2 |Zxy|^2 / f and the phase atan2(Im Zxy, Re Zxy) in degrees
  // of every record with fmin <= f <= fmax (bounds given upside down are
  // swapped; 0 stands for the last, resp. the first, record's frequency) whose
  // RhoX flag is on and that holds data (a stack, or a tensor that is not
  // empty); Zxy comes from the stack by the impedance reference type when
  // there is one, else from the tensor. Records at 0 Hz or below are left
  // out. False, the outputs untouched, for a disabled site.
  [[nodiscard]] bool GetSectionCurve(double fmin, double fmax, std::vector<double>& logFreq, std::vector<double>& logRho,
                       std::vector<double>& phase) const;

  // Not part of MtStnData: an assignment leaves it as it is.
  bool m_keepSegments = false;  // file groups with their segments go to and come from the file
};

// Checks the segment sets a site brought from a file against the site: in
// every group each set that holds segments stands at the frequency of one of
// the site's records, no two such sets of a group share a frequency, and
// every segment has the dimension of the site's records. When one does not,
// every group's sets are dropped and false is returned.
[[nodiscard]] bool DropMismatchedSegmentSets(CMtStn& site);

// True when a segment is what a cross-power matrix can be: its weight and
// every entry finite; each auto power above 0, but for a channel the
// segment does not hold (its auto power and every cross power of it 0: no
// Hz coil, no remote pair); and each cross power's magnitude within the
// product of the square roots of its two auto powers (Cauchy-Schwarz:
// |S(i, j)|^2 <= S(i, i) S(j, j)), with a slack of 1e-6 of that product
// for rounding.
[[nodiscard]] bool IsSoundSegment(const CCrossPow& segment);
// The most samples a record of file holds: its own samples per record when
// known (a descriptor read from a TS file, or from a project that keeps
// them), else those of the longest record a TS head can give, 255 s (its
// record interval is one byte) at the file's rate; 0 for a rate not above 0.
int32_t RecordSamplesBound(const CZr7FileHead& file);
// True when a kept segment's weight (either sign: a negative one marks a
// segment turned off) is one that processing gives a segment of a group of
// this file at this frequency: each window weighs 1/2 (1 over the spectral
// plan's steps per window), so the weight is a whole number of halves, at
// least one window and at most the windows one segment of a record of
// RecordSamplesBound samples takes (KeptSegmentWindows of the plan's window
// count for that record). A frequency that is no target of the rate's plans
// is given the largest bound of any of its targets, and a rate without a
// plan the largest of any rate's.
[[nodiscard]] bool IsKeptSegmentWeight(double weight, const CZr7FileHead& file, double freq);
// The most weight the site's own files can give a stack at freq: one for
// every window of every record (RecordSamplesBound samples) of its file
// groups whose rate has freq among its plans' targets, and a thousandth
// more. Processing gives a window half of one, so a second stack of the
// same records combined into the site (its own export imported again, its
// weight as the export writes it, to five digits) still lies within. 0
// when no group gives freq a window: the files bound nothing there.
double FilesStackWeightBound(const CMtStn& site, double freq);
// Windows per segment of a group's segment set, for W windows of one record
// at one frequency: W/2 for rates 6000 and 192000 with W >= 3, W/30 for
// rate 75 with W >= 31, else 1.
int64_t KeptSegmentWindows(int32_t rate, int64_t windows);
// Sets aside (removes from their sets) the segments of the site's file
// groups that IsSoundSegment refuses or whose weight IsKeptSegmentWeight
// refuses (for the group's local file and the set's frequency). Returns what
// was done in a few words
// ("3 damaged segments set aside (at 6.1600e+01 Hz, 3.3750e+00 Hz)", the
// first five frequencies named), "" when every segment is sound.
std::string SetAsideDamagedSegments(CMtStn& site);

// True for a static-shift factor a correction can give: one that keeps a
// resistivity the point rule allows within reach of its bounds, 1e-20 to
// 1e20 (mt_point::kMinRho / kMaxRho to kMaxRho / kMinRho); never one that
// is not a number, infinite, 0 or below.
[[nodiscard]] bool IsStaticShiftFactor(double factor);
// The codes and factors of a site read from a project, each set to a safe
// value when it is none there is: an impedance reference type other than
// 0, 1, 2, 3 and 8 becomes 0 (remote) when the site's stacks hold a remote
// pair, else 2 (local E), what processing gives such a site by default; a
// tipper reference type other than 0 to 3 becomes 2 (local E), a rotate
// type other than 0 to 4 becomes 0, a TE/TM mode other than 0 to 2 becomes
// 0 (undefined), and an XY or YX static-shift factor that IsStaticShiftFactor
// refuses becomes 1 (no correction). Returns what was done ("its rotate
// type (77) is none there is: taken as 0 (the original axes); its XY
// static-shift factor (nan) is none a correction gives: taken as 1 (no
// correction)"), "" when every one is sound.
std::string CheckLoadedCodes(CMtStn& site);
// The values of a site read from a project that no page can show: its codes
// and factors (CheckLoadedCodes); a stack whose weight is above what the
// site's own files can give (FilesStackWeightBound) holds a damaged weight,
// which becomes missing (NaN); a record's point beyond what a measurement
// can give (ImpossiblePoints: a damaged stack entry or weight, an
// overflowing tensor, a resistivity of 1e111) is turned off, and an azimuth
// that is no finite number, which would turn every rotation and restack
// into NaN, becomes 0, the segment stacks held in the axes it gave being
// dropped; so does a record's axis angle that is no finite number. Returns
// what was done in a few words, in that order: the points ("2 points beyond
// what a measurement can give turned off (...)"), the weights ("the stack
// weight of 1 frequency above what the site's files can give, taken as
// missing (at 1.0000e+02 Hz)"), the angles, the azimuth ("its azimuth, not a
// number, taken as 0 and its segment stacks dropped") and the codes; ""
// when the site is sound.
std::string CheckLoadedValues(CMtStn& site);

// True for the remote-reference kinds 3, 4 and 5.
bool IsRmtRefCode(RefChoice code);
// True for the remote references whose remote pair is the remote box's Ex,
// Ey: 4 and 5.
bool IsRmtERefCode(RefChoice code);
// Why a remote file cannot serve the choice as a reference: with a remote
// E reference, its dipoles' fault (CZr7FileHead::DipoleFault); else "".
std::string RemoteFileFault(const CZr7FileHead& remote, RefChoice choice);

// The rotate type of a label of the site list, compared without regard to
// letter case: "Orig Axis" 0, "Max Zxy" 1, "Max Zyx" 2, "Fix Strike" 3; -1
// for any other text.
int32_t RotateTypeFromText(const std::string& label);

// Orders frequency records by frequency, highest first.
void SortFreqsDescending(std::vector<CMtFreq>& freqs);

// Reverses the phase of Zxy (element 0) or Zyx (element 1) of one record as
// seen in the measurement axes (azimuth): a record with a stack reverses that
// electric channel (Ex or Ey) of its stack and segments there, so Zxx or Zyy
// turns too; one without negates the tensor's element alone there. A record
// turned to another angle is turned to the azimuth, reversed and turned back.
void ReverseRecordPhase(CMtFreq& record, int element, double azimuth);

// Reverses electric channel 0 (Ex) or 1 (Ey) of a segment set, which is held
// in the measurement axes.
void ReverseSegmentSet(CFreqSegments& set, int channel);

// Cross powers of every window of one record at one frequency into a
// group's segment set: window weight 1/steps (1 below 2 steps), merged by
// weight in runs of S windows (KeptSegmentWindows), each run appended as one
// segment; the last run may be shorter. False, nothing appended, with fewer
// than two channels.
[[nodiscard]] bool CalcGroupSegCrossPow(CFreqSegments& set,
                          const std::vector<std::vector<std::complex<double>>>& spectra,
                          int32_t rate, int32_t steps);
