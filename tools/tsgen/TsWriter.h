// Writes TS files record by record from a content generator, and appends
// records to an existing file (the fake box grows its files this way).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/tsgen/TsFormat.h"

namespace tsgen {

// Supplies the samples of records. Prepare is called once with the file's head
// before the first Fill; Fill may then be called for records in any order.
// One object serves one thread at a time.
class RecordContent {
 public:
  virtual ~RecordContent() = default;
  // An unprepared content of the same configuration for another thread, whose
  // records are the same as this one's; nullptr when the content is cheap
  // enough to stay on one thread.
  virtual std::unique_ptr<RecordContent> Fresh() const { return nullptr; }
  // Checks that the content fits the head's geometry; an error text, "" when fine.
  virtual std::string Prepare(const Head& head) = 0;
  // Writes the nsamp x nch samples (sample-major) of record `index` (from 0 in
  // the file) whose block is `block`; `time` is its start in seconds since 1970 UTC.
  virtual void Fill(int64_t index, int64_t time, const RecordBlock& block, float* samples) = 0;
};

// One sample put over what the content gives: a spike, or a number that a
// flipped bit made.
struct SampleValue {
  int64_t record = 0;  // from 0 in the file
  int64_t sample = 0;  // from 0 in the record
  int channel = 0;     // from 0
  float value = 0.0f;
};

// Everything a file holds besides the samples, and the samples put over
// the content's.
struct FileSpec {
  Head head;
  std::vector<RecordBlock> records;
  // > 0: that many leading bytes of one further record follow the last one
  // (a trailing partial record); < 0: the file ends that many bytes early.
  int64_t tailBytes = 0;
  // Samples of the records written over the content's; one outside the
  // records is an error of WriteTsFile.
  std::vector<SampleValue> values;
};

// A file of `count` records at offsets 0, interval, 2 x interval, ... with the
// head's stored record count set to `count`.
FileSpec MakeFileSpec(const Head& head, int64_t count);

// Writes the file through a temporary file in the same folder that is renamed
// over `path` at the end. Records of contents that offer Fresh copies are made
// on several threads; the bytes do not depend on how many. Returns an error text, "" on success; on failure
// `path` is left as it was.
std::string WriteTsFile(const std::filesystem::path& path, const FileSpec& spec,
                        RecordContent& content);

// Appends `count` records to an existing TS file, in place. A trailing partial
// record is completed first (it counts as the first appended record). Offsets
// continue from the last whole record (its offset plus the record interval);
// the other block fields are copied from it. The head is not changed.
std::string AppendTsRecords(const std::filesystem::path& path, int64_t count,
                            RecordContent& content);

}  // namespace tsgen
