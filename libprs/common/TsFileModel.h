// CTsFileModel: the TS file that the time-series display shows, with the set
// of records whose enabled state the user inverted, and the saves that write
// the file with those records inverted. The display page holds one and draws
// from its file; this part has no drawing and is used on one thread.
//
// A record's shown state is its block's enabled byte, inverted while the
// record is in the toggle set. Saving writes every record as stored (the raw
// samples, never the display's mean-removed 75 Hz values), with the enabled
// byte of toggled records inverted (0 becomes 1, anything else 0), keeping the
// first n channels.
//
// A damaged record (its block without its tag) is never shown and never
// saved: stepping goes over it and a save leaves it out. Each one found is
// named once (TakeSkipNote) for as long as the file stays open.
//
// Status results of the saves: 0 success; 1 a write failed; -2 no memory for
// a record; 1 or 3 a read failed (CZr7TsFile codes). On any failure the
// file's last error holds the message and the target is left as it was.
#pragma once

#include "libprs/common/Zr7TsFile.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CTsFileModel {
 public:
  // Opens path for display (CZr7TsFile::Open without closing) and empties the
  // toggle set; false with the file's last error on failure.
  [[nodiscard]] bool Open(const std::string& path);

  // Closes the file and empties the toggle set.
  void Close();

  // Reads record index; when it is damaged, goes on from it one record at a
  // time in the direction of step (1 or -1) to the first record that is not.
  // An index outside the file reads nothing. When no readable record is found
  // that way (or a read fails), the record shown before is read again, so
  // that a later step starts from it. 0, or the status of a failed read
  // (with the file's last error).
  [[nodiscard]] int ReadSkippingDamaged(int32_t index, int step);

  // Reads the record whose time is t, found by its time wherever it lies in
  // the file (CZr7TsFile::FindRecordByTime; damaged records met on the way
  // are noted). 0 with found set when it was read; 0 with found clear when
  // no sound record has time t; else the status of the read that failed,
  // with the file's last error. Unless found, the record shown stays.
  [[nodiscard]] int ReadRecordAtTime(int64_t t, bool& found);

  // The damaged records found since the last call that no note has named
  // yet, as SkippedRecordsText gives them, and at the first call since the
  // file was opened a line naming a file that ends inside a record
  // (CZr7TsFile::CutRecordNote); "" when there is none.
  std::string TakeSkipNote();

  // The current record enters the toggle set, or leaves it when present;
  // nothing when no record is current.
  void ToggleRecord();

  // The current record's shown state: enabled unless its block says disabled,
  // inverted while it is toggled.
  bool IsRecordShownEnabled() const;

  // Every record's block (enabled byte inverted when toggled) and channel
  // vectors as ReadRecord gives them, record 0 read afresh; damaged records
  // are left out. The current record is read again at the end. 0, or the
  // status of the read that failed.
  [[nodiscard]] int CollectRecords(std::vector<TsRecInfo>& blocks,
                     std::vector<std::vector<std::vector<float>>>& samples);

  // Rewrites the displayed file itself with its first n channels (0 or more
  // than the file has: all). The new file is written beside it and renamed
  // over it, then opened again: the toggle set is emptied (its records now
  // hold the inverted state) and the record that was current is read again.
  [[nodiscard]] int RewriteTsFile(int n);

  // Writes the displayed file to path with the first n channels (0 or more
  // than the file has: all) and the head in memory (its channel count n,
  // its record count that of the records written).
  // path takes the displayed file's extension. When path is the displayed file
  // (the same file, whatever its spelling or links), RewriteTsFile(n). An
  // existing target that is not a regular file is refused.
  [[nodiscard]] int SaveTsFile(const std::string& path, int n);

  CZr7TsFile m_file;           // the displayed file
  std::set<int32_t> m_toggled;  // records whose enabled state is inverted

 private:
  [[nodiscard]] int WriteCopy(const std::string& target, int n);
  void NoteDamaged(int32_t index);

  std::set<int32_t> m_named;    // damaged records a note has named
  std::set<int32_t> m_unnamed;  // damaged records found since the last note
  std::string m_cutNote;        // a cut file's note until a note takes it
};
