// A TS file from the box or a folder: the reader record by record and by
// time, the descriptor builder and its check for processing, the display's
// stepping over damaged records, save copy with fewer channels, and the
// combiner.
#include "FuzzSupport.h"

#include "libprs/common/TsCombiner.h"
#include "libprs/common/TsFileModel.h"
#include "libprs/common/Zr7FileHead.h"
#include "libprs/common/Zr7TsFile.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  zr7fuzz::ClearScratchFolder();
  const std::string path = zr7fuzz::WriteScratchFile("in.TS3", zr7fuzz::Text(data, size));

  // Every outcome of a call is fine here, refusals included: only a crash,
  // a leak or undefined behaviour is a finding. Hence the (void)s.
  CZr7TsFile file;
  if (file.Open(path, false)) {
    const int32_t records = std::min<int32_t>(file.m_head.nrec, 8);
    for (int32_t r = 0; r < records; ++r) (void)file.ReadRecord(r);  // any outcome is fine
    (void)file.ReadRecord(file.m_head.nrec - 1);
    // Records found by their times, wherever the blocks put them.
    int32_t index = 0;
    TsRecInfo block;
    for (const int64_t second : {int64_t{0}, int64_t{59}, int64_t{3600}}) {
      (void)file.FindRecordByTime(file.m_startTime + second, second, index, block);  // any outcome is fine
    }
    (void)file.RecordsEndTime();
    (void)file.SaveRecordToAscii(zr7fuzz::ScratchFolder() + "/rec.txt");
    file.SetChannelMask({true, false, true, false, true});
    file.Close();
  }
  CZr7TsFile last;
  (void)last.OpenWithLastPos(path);  // any outcome is fine

  CZr7FileHead head;
  (void)head.ReadFromTsFile(path, 100.0);  // any outcome is fine
  CZr7FileHead checked;
  (void)checked.ReadForProcessing(path, 100.0);

  CTsFileModel model;
  if (model.Open(path)) {
    (void)model.ReadSkippingDamaged(model.m_file.m_head.nrec - 1, -1);  // any outcome is fine
    (void)model.ReadSkippingDamaged(0, 1);
    bool found = false;
    (void)model.ReadRecordAtTime(model.m_file.m_startTime + 1, found);  // any outcome is fine
    model.TakeSkipNote();
    (void)model.m_file.ReadRecord(0);
    model.ToggleRecord();
    (void)model.SaveTsFile(zr7fuzz::ScratchFolder() + "/copy.TS3", 2);
    model.Close();
  }

  // The file and a copy of it joined (they overlap unless the file has no
  // records, so the combiner also takes the refusal paths).
  const std::string second = zr7fuzz::WriteScratchFile("in2.TS3", zr7fuzz::Text(data, size));
  (void)CombineTsFileGroups({path, second}, 1 << 20, "fuzz");
  (void)CombineTsFiles({path, second}, "joined", 1 << 20);
  return 0;
}
