// CZr7TsFile: one TS file open for reading, record by record. It keeps the
// file's head, its start time, the number of the record last read with that
// record's block, the record's samples split into one vector per kept channel,
// and the text of the last error.
//
// Every reader of samples goes through it: the site processing (each worker
// thread with its own objects), the noise processing, the time-series display,
// the descriptor builder and the combiner. An object belongs to one thread.
//
// Status codes of ReadRecord, ReadRawRecord, Reopen and CheckStatus:
//   0 success or nothing to do, 1 the read failed ("File Read Fail for PATH"),
//   3 end of file ("End of File for PATH"), 4 not a TS file or a record block
//   without its tag ("Wrong File Format for PATH"), or a record holding a
//   sample that is not a finite number, NaN or an infinity ("Sample Not a
//   Number in Record N of PATH", N from 1), or, with a sample limit set
//   (SetSampleLimit), a sample beyond it ("Sample Out of Range in Record N of
//   PATH").
// A head is checked when the file is opened, so a 4 from a record read
// (kTsRecordDamaged) means that one record is damaged: the file and its
// other records stay readable, and readers skip the record (naming it with
// SkippedRecordsText) rather than give up the file. No sample that is not a
// finite number leaves the reader.
// Open reports by its result and the last error: "Failed to Open File!",
// "Failed to Read File Tag!" or "Wrong File Format". Nothing is thrown.
//
// After a failed read the object stays failed: every later read returns 1
// until another file (or the same one) is opened again after Close.
#pragma once

#include "libprs/common/TsFormat.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Status of a record read whose block lacks its tag or whose samples are
// not all finite numbers (or not all within the sample limit): the record
// is damaged.
inline constexpr int kTsRecordDamaged = 4;

// The largest sample, in volts, that a box can write: a record holding a
// larger one is damaged for the processing (CZr7TsFile::SetSampleLimit).
// Samples are the volts at the box's converter, after the gain stage (the
// calibration divides the gain out), so one bound holds for every channel
// and gain: at the smallest gain (code 1, a factor of 1) the converter's
// range is the input's. No converter gives more than its supply, and the
// box runs from a battery that the record block counts in tenths of a volt
// in one byte: its range is 25.5 V at most. The box's digital filters raise
// a peak at most by the sum of the magnitudes of their impulse responses:
// 3.30 x 1.23 for the two FIR stages of the 6 kHz band (101 taps summing
// to 3.296 in magnitude, 78 to 1.223), 2.3 times more where the calibration
// takes that band's first stage above 2650 Hz as 2.3 times stronger, and
// 3.97 for the IIR high-pass of the 192 kHz band. So no sample of a box
// exceeds 25.5 x 3.30 x 1.23 x 2.3 = 238 V. A larger one comes from a
// damaged file (a flipped exponent bit: 0.1 V becomes 3e37 V, 2 V becomes
// 9e9 V, 60 V becomes 7680 V) and would swamp every target its windows reach.
inline constexpr float kTsBoxSampleLimit = 25.5f * 3.30f * 1.23f * 2.3f;

// What CZr7TsFile::FindRecordByTime found: the record, no record of that
// time, or a read failed.
enum class TsTimeLookup { Found, None, ReadFailed };

class CZr7TsFile {
 public:
  CZr7TsFile();
  ~CZr7TsFile();
  CZr7TsFile(const CZr7TsFile&) = delete;
  CZr7TsFile& operator=(const CZr7TsFile&) = delete;

  // Opens a TS file and reads its head. The head is checked before anything
  // else is done (tag, 1 to 5 channels, positive samples per record and rate);
  // the record count is computed from the file size (TsRecordCount) and, for
  // sample rate 75, the record interval becomes 60. When the same file (by
  // identity, not by name) is already open, returns true at once and keeps
  // the current record. With closeAfterHead the file is closed again after the
  // head was read; head, start time and record count stay. A failed Open
  // leaves the object closed with an empty path.
  [[nodiscard]] bool Open(const std::string& path, bool closeAfterHead);

  // As Open without the rate-75 rule and without closing, then takes the last
  // record's GPS position (latitude, longitude, elevation) into the head; a
  // file without records, whose last record cannot be read, or whose last
  // position is not all finite numbers, keeps the head's own position. False
  // only when Open would fail.
  [[nodiscard]] bool OpenWithLastPos(const std::string& path);

  // Reads only the head of path (from byte 0), its record count and start
  // time, and leaves the object closed (any open file is closed first; the
  // current record is kept, the path is not stored). 0, or 1 when the head
  // cannot be read, 4 when it is not a valid TS head.
  [[nodiscard]] int Reopen(const std::string& path);

  // Reads record index (from 0), makes it current, splits its samples into
  // the channel data (kept channels in file order) and keeps its block. For
  // sample rate 75 every kept channel then has its mean (single precision)
  // removed. rawOut, when not null, receives the record's nch x nsamp floats
  // as stored (sample-major, no mean removal). An index outside the records,
  // or the current record, reads nothing and returns 0. On failure the current
  // record becomes -1 and the channel data are emptied. Reuses its buffers: no allocation per record.
  [[nodiscard]] int ReadRecord(int32_t index, float* rawOut = nullptr);

  // Reads record index as stored into samples (nch x nsamp floats) and block,
  // without touching the current record, channel data or record info. 3 ("End
  // of File for PATH") for an index outside the records, else as ReadRecord.
  [[nodiscard]] int ReadRawRecord(int32_t index, float* samples, TsRecInfo& block);

  // Reads only the block of record index (its time and enabled flag), with
  // the checks and status codes of ReadRecord, without touching the current
  // record, channel data or record info. 3 ("End of File for PATH") for an
  // index outside the records. The samples are not read: a record damaged
  // only by a sample that is not a number reads as sound here.
  [[nodiscard]] int ReadRecordBlock(int32_t index, TsRecInfo& block);

  // Finds the record whose time is t wherever it lies in the file: the box
  // writes records in time order, and a file may lack records anywhere (a
  // joined file across the pause of a scheduled recording, a copy saved
  // without its damaged records, a box that lost records). The first block
  // read is that of record hint (clamped into the file: where the caller
  // expects the record), the next one where the records' interval puts t
  // from there, then the records left are halved: a few block reads. When
  // that finds no record of time t, the records may be out of time order (a
  // clock fault of the box): every block is read once, and this and every
  // later search look t up among the times of all records. Of records that
  // share a time, the one found is the one the hint leads to, else the
  // first. A damaged record met on the way counts
  // as the next sound one after it and joins damaged when given. Found:
  // index and block are those of the record; None: no sound record has time
  // t (block may have changed); ReadFailed: a read failed (the last error
  // says which). The current record and its data are not touched.
  [[nodiscard]] TsTimeLookup FindRecordByTime(int64_t t, int64_t hint, int32_t& index, TsRecInfo& block,
                                              std::set<int32_t>* damaged = nullptr);

  // Where the records end: the time of the last record whose block reads
  // (damaged records at the end passed over) plus the record interval; for
  // a file that lacks records this lies beyond start + interval x records.
  // That product when no block reads.
  int64_t RecordsEndTime();

  // True when the bytes of the open (or last reopened) file hold record
  // index whole, samples and block. Every buffer sized from the head is
  // allocated only after this holds: the head's sizes are not trusted.
  bool HoldsRecord(int32_t index) const;

  // When the bytes of the open (or last opened) file end inside a record,
  // as a download or a copy cut short leaves it: "PATH ends inside record
  // 31: only its 30 whole records are read" (records counted from 1; "PATH
  // ends inside record 1: it holds no whole record" for none); "" when they
  // end where a record does (with the head's count correction) or no file
  // was opened.
  std::string CutRecordNote() const;

  // Records read from now on are damaged (kTsRecordDamaged, "Sample Out of
  // Range in Record N of PATH") when a sample's magnitude exceeds volts, as
  // they are when a sample is not a finite number. Without a limit (the
  // default, or a volts that is negative or not finite) only the latter.
  void SetSampleLimit(float volts);

  // Turns the read state into a code and stores its message: 1 after a failed
  // read (a short read at the end of the file included), 4 when the head tag
  // (or, with checkRecordTag, the current block's tag) is wrong, else 0 with an
  // empty last error.
  [[nodiscard]] int CheckStatus(bool checkRecordTag);

  // Closes the file, sets the start time to 0 and empties the path.
  void Close();

  // Which channels ReadRecord keeps; a mask of exactly five entries is taken,
  // any other size gives five true entries. It applies to five-channel files
  // only: files of other channel counts keep all channels.
  void SetChannelMask(const std::vector<bool>& mask);

  // True while a file is open for reading.
  bool IsOpen() const { return m_fd >= 0; }

  // Writes the current record as text (replacing path through a temporary
  // file): the samples per record on the first line, then one line per sample
  // with the value of every held channel, DoubleToSciString(value, 12, 0),
  // separated by ", "; lines end in CR LF. 0 on success; 1 when no whole record
  // is held or the file cannot be written (path then stays as it was).
  [[nodiscard]] int SaveRecordToAscii(const std::string& path) const;

  std::vector<bool> m_chMask;          // channels to keep, five entries
  std::string m_path;                  // path of the open file; empty when closed
  TsHead m_head;                       // with the computed record count
  int64_t m_startTime = 0;             // UTC seconds since 1970 of the head's start; 0 when closed
  int32_t m_curRec = -1;               // record whose data are held; -1 when none
  TsRecInfo m_recInfo;                 // block of the current record
  std::vector<std::vector<float>> m_chData;  // one vector of nsamp samples per kept channel
  std::string m_lastError;             // text of the last failure; empty after a success

 private:
  [[nodiscard]] bool OpenFile(const std::string& path, bool rate75Rule);
  void CloseFile();
  // Reads bytes at a file position; false, with the failure kept, when fewer
  // could be read.
  [[nodiscard]] bool ReadAt(void* buffer, std::size_t bytes, int64_t at);
  // The last error of a record holding a sample that is not a finite number
  // (notFinite) or one beyond the sample limit.
  std::string BadSampleText(int32_t index, bool notFinite) const;
  // FindRecordByTime's search by the records' interval.
  [[nodiscard]] TsTimeLookup SearchByInterval(int64_t t, int64_t hint, int32_t& index, TsRecInfo& block,
                                              std::set<int32_t>* damaged);
  // Reads every block into m_times; false when a read failed.
  [[nodiscard]] bool MakeTimeIndex(std::set<int32_t>* damaged);

  // The bits of the largest float: only a sample that is not a number lies beyond.
  static constexpr uint32_t kNoLimitBits = 0x7f7fffffu;

  int m_fd = -1;
  int64_t m_fileSize = 0;     // bytes of the file when its head was read
  bool m_readFailed = false;  // a read failed since the file was opened
  std::vector<float> m_samples;  // a chunk of a record's stored samples, reused
  uint32_t m_limitBits = kNoLimitBits;  // bits of the sample limit's magnitude
  // The sound records' times with their indices, by time then index, once
  // FindRecordByTime needed them (m_timesMade); emptied when a file opens.
  std::vector<std::pair<int64_t, int32_t>> m_times;
  bool m_timesMade = false;
};

// Splits sample-major record data (count floats) into one vector of nsamp
// samples per kept channel: out[k][s] = data[s * nch + c] for the k-th kept
// channel c. A mask whose size is not nch keeps every channel. False, with out
// untouched, when nch or nsamp is not positive or count < nch x nsamp.
[[nodiscard]] bool DemuxTsRecord(const float* data, std::vector<std::vector<float>>& out, int nch, int nsamp,
                   int64_t count, const std::vector<bool>& mask);

// One line naming the damaged records of a file that a reader skipped:
// "Damaged record 6 of PATH skipped" or "Damaged records 6, 9 and 12 of PATH
// skipped". indices count from 0 and are shown from 1, as the display counts
// records; each is named once, in ascending order; beyond ten records the
// first ten and "and N more". "" when there is none.
std::string SkippedRecordsText(const std::string& path, std::vector<int32_t> indices);
