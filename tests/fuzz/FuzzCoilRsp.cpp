// A coil calibration file (".rsp") found for a coil id, and the response
// interpolated from its table.
#include "FuzzSupport.h"

#include "libprs/mt/processing/CoilCalibration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  zr7fuzz::ClearScratchFolder();
  zr7fuzz::WriteScratchFile("Q1.rsp", zr7fuzz::Text(data, size));
  std::vector<CRspPoint> table;
  if (!ReadRspFile(zr7fuzz::ScratchFolder(), "Q1", table, {}).empty()) return 0;
  for (const double f : {1e-4, 0.01, 1.0, 75.0, 1000.0, 96000.0, 1e7}) InterpRsp(table, f);
  if (!table.empty()) InterpRsp(table, table.front().m_freq);
  return 0;
}
