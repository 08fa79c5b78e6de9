// Toggled records and the saves of the displayed TS file.
#include "libprs/common/TsFileModel.h"

#include "libprs/common/AtomicFile.h"
#include "libprs/common/FileHelpers.h"

#include <algorithm>
#include <filesystem>
#include <new>

namespace fs = std::filesystem;

namespace {

uint8_t Inverted(uint8_t enabled) { return enabled == 0 ? 1 : 0; }

int ChannelsToKeep(int n, int nch) { return n <= 0 || n > nch ? nch : n; }

// Moves the first n of nch channels of sample-major data to the front:
// data[s * n + c] = data[s * nch + c]. Forward order never overwrites a value
// still to be moved.
void KeepFirstChannels(float* data, int64_t nsamp, int nch, int n) {
  for (int64_t s = 0; s < nsamp; ++s) {
    for (int c = 0; c < n; ++c) data[s * n + c] = data[s * nch + c];
  }
}

}  // namespace

bool CTsFileModel::Open(const std::string& path) {
  m_toggled.clear();
  m_named.clear();
  m_unnamed.clear();
  m_cutNote.clear();
  if (!m_file.Open(path, false)) return false;
  m_cutNote = m_file.CutRecordNote();
  return true;
}

void CTsFileModel::Close() {
  m_file.Close();
  m_toggled.clear();
  m_named.clear();
  m_unnamed.clear();
  m_cutNote.clear();
}

void CTsFileModel::NoteDamaged(int32_t index) {
  if (m_named.count(index) == 0) m_unnamed.insert(index);
}

std::string CTsFileModel::TakeSkipNote() {
  std::string note = std::move(m_cutNote);
  m_cutNote.clear();
  const std::string damaged = SkippedRecordsText(m_file.m_path, {m_unnamed.begin(), m_unnamed.end()});
  if (!damaged.empty()) note += (note.empty() ? "" : "\n") + damaged;
  m_named.insert(m_unnamed.begin(), m_unnamed.end());
  m_unnamed.clear();
  return note;
}

int CTsFileModel::ReadSkippingDamaged(int32_t index, int step) {
  const int32_t before = m_file.m_curRec;
  const int32_t direction = step < 0 ? -1 : 1;
  for (int32_t i = index; i >= 0 && i < m_file.m_head.nrec && i != before; i += direction) {
    const int status = m_file.ReadRecord(i);
    if (status == 0) return 0;
    if (status != kTsRecordDamaged) {
      const std::string error = m_file.m_lastError;
      // The caller hears of the first failure; a record that no longer reads
      // back leaves none shown (ReadRecord empties the channels then).
      (void)m_file.ReadRecord(before);
      m_file.m_lastError = error;
      return status;
    }
    NoteDamaged(i);
  }
  // Nothing readable that way: the record shown before stays.
  // Reading back the record shown before: it read a moment ago.
  if (m_file.m_curRec != before) (void)m_file.ReadRecord(before);
  m_file.m_lastError.clear();
  return 0;
}

int CTsFileModel::ReadRecordAtTime(int64_t t, bool& found) {
  found = false;
  const int64_t interval = std::max<int64_t>(m_file.m_head.recInterval, 1);
  int32_t index = -1;
  TsRecInfo block;
  std::set<int32_t> damaged;
  const TsTimeLookup lookup =
      m_file.FindRecordByTime(t, (t - m_file.m_startTime) / interval, index, block, &damaged);
  for (int32_t d : damaged) NoteDamaged(d);
  if (lookup == TsTimeLookup::ReadFailed) return 1;
  m_file.m_lastError.clear();
  if (lookup == TsTimeLookup::None) return 0;
  const int32_t before = m_file.m_curRec;
  const int status = m_file.ReadRecord(index);
  found = status == 0;
  if (found) return 0;
  // The record of that time cannot be shown: the one shown before stays.
  const std::string error = m_file.m_lastError;
  if (status == kTsRecordDamaged) NoteDamaged(index);
  (void)m_file.ReadRecord(before);
  m_file.m_lastError = status == kTsRecordDamaged ? std::string() : error;
  return status == kTsRecordDamaged ? 0 : status;
}

void CTsFileModel::ToggleRecord() {
  const int32_t record = m_file.m_curRec;
  if (record < 0) return;
  if (m_toggled.erase(record) == 0) m_toggled.insert(record);
}

bool CTsFileModel::IsRecordShownEnabled() const {
  const bool enabled = m_file.m_recInfo.enabled != 0;
  return m_toggled.count(m_file.m_curRec) != 0 ? !enabled : enabled;
}

int CTsFileModel::CollectRecords(std::vector<TsRecInfo>& blocks,
                                 std::vector<std::vector<std::vector<float>>>& samples) {
  blocks.clear();
  samples.clear();
  const int32_t current = m_file.m_curRec;
  m_file.m_curRec = -1;  // record 0 is read afresh even when it is the current one
  for (int32_t i = 0; i < m_file.m_head.nrec; ++i) {
    if (const int status = m_file.ReadRecord(i); status != 0) {
      if (status != kTsRecordDamaged) return status;
      NoteDamaged(i);
      continue;
    }
    TsRecInfo block = m_file.m_recInfo;
    if (m_toggled.count(i) != 0) block.enabled = Inverted(block.enabled);
    blocks.push_back(block);
    samples.push_back(m_file.m_chData);
  }
  m_file.m_curRec = -1;
  if (current < 0) m_file.m_chData.clear();
  return m_file.ReadRecord(current);
}

int CTsFileModel::WriteCopy(const std::string& target, int n) {
  const TsHead& head = m_file.m_head;
  std::vector<float> buffer;
  if (head.nrec > 0 && !m_file.HoldsRecord(0)) {
    m_file.m_lastError = "File Read Fail for " + m_file.m_path;
    return 1;
  }
  try {
    // Sized only when a whole record is there to read: a head alone may claim any size.
    if (head.nrec > 0) buffer.resize(static_cast<std::size_t>(TsRecordFloats(head)));
  } catch (const std::bad_alloc&) {
    m_file.m_lastError = "Error In Memory Allocation!";
    return -2;
  }
  TsHead out = head;
  out.nch = static_cast<uint8_t>(n);

  AtomicFile file;
  bool ok = file.Create(target) && file.Write(EncodeTsHead(out).data(), kTsHeadSize);
  out.nrec = 0;  // the records the copy holds, damaged ones left out
  for (int32_t i = 0; ok && i < head.nrec; ++i) {
    TsRecInfo block;
    if (const int status = m_file.ReadRawRecord(i, buffer.data(), block); status != 0) {
      if (status != kTsRecordDamaged) return status;
      NoteDamaged(i);  // left out of the copy
      continue;
    }
    if (m_toggled.count(i) != 0) block.enabled = Inverted(block.enabled);
    if (n < head.nch) KeepFirstChannels(buffer.data(), head.nsamp, head.nch, n);
    const TsRecInfoBytes blockBytes = EncodeTsRecInfo(block);
    ok = file.Write(buffer.data(), static_cast<std::size_t>(int64_t{n} * head.nsamp) * sizeof(float)) &&
         file.Write(blockBytes.data(), blockBytes.size());
    ++out.nrec;
  }
  ok = ok && file.WriteAt(0, EncodeTsHead(out).data(), kTsHeadSize);
  if (ok && file.Commit()) return 0;
  m_file.m_lastError = file.Error();
  return 1;
}

int CTsFileModel::RewriteTsFile(int n) {
  if (!m_file.IsOpen()) {
    m_file.m_lastError = "Failed to Open File!";
    return 1;
  }
  const std::string path = m_file.m_path;
  const int32_t current = m_file.m_curRec;
  if (const int status = WriteCopy(path, ChannelsToKeep(n, m_file.m_head.nch)); status != 0) {
    return status;
  }
  m_toggled.clear();
  m_file.Close();
  if (!m_file.Open(path, false)) return 1;
  return m_file.ReadRecord(current);
}

int CTsFileModel::SaveTsFile(const std::string& path, int n) {
  if (!m_file.IsOpen()) {
    m_file.m_lastError = "Failed to Open File!";
    return 1;
  }
  std::string target = path;
  ChangeFileExt(target, GetFileExt(m_file.m_path));
  std::error_code ec;
  if (fs::equivalent(target, m_file.m_path, ec)) return RewriteTsFile(n);
  return WriteCopy(target, ChannelsToKeep(n, m_file.m_head.nch));
}
