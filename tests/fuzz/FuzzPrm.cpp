// A *.prm file or the box's start-up file: read into the 256-byte record and
// every field taken out of it, then written back and read again.
#include "FuzzSupport.h"

#include "libprs/box/Zr7AcqPrm.h"
#include "libprs/common/TsWriters.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  CZr7AcqPrm prm;
  (void)prm.SetBytes({data, size});  // the box's file: exactly 256 bytes or refused; either is fine
  zr7fuzz::ClearScratchFolder();
  const std::string path = zr7fuzz::WriteScratchFile("in.prm", zr7fuzz::Text(data, size));
  CZr7AcqPrm read;
  if (ReadPrmFile(std::span<uint8_t, kPrmBlockSize>(read.data(), kPrmBlockSize), path) != 0) return 0;
  const std::string texts = read.HxCoil() + read.HzCoil() + read.HyCoil() + read.SiteName() +
                            read.Operator() + read.Comment();
  const double numbers = double{read.Declination()} + read.ExDipole() + read.EyDipole() +
                         read.ExAzimuth() + read.Ts1RecLen() + read.FileMinutes() + read.AcqMinutes() +
                         read.LineFreq() + read.EGain() + read.HGain() + read.SchedHour() +
                         read.SchedMinute() + read.AcqMode() + read.ThirdMode() + read.Channels();
  CZr7AcqPrm copy;
  copy.SetHxCoil(read.HxCoil());
  copy.SetComment(read.Comment());
  copy.SetDeclination(read.Declination());
  const std::string out = zr7fuzz::ScratchFolder() + "/out.prm";
  if (WritePrmFile(out, std::span<const uint8_t, kPrmBlockSize>(read.data(), kPrmBlockSize)) != 0) std::abort();
  CZr7AcqPrm again;
  if (ReadPrmFile(std::span<uint8_t, kPrmBlockSize>(again.data(), kPrmBlockSize), out) != 0 || !(again == read)) {
    std::abort();  // a record written is read back unchanged
  }
  (void)numbers;
  if (texts.size() > 5 * 16 + 32) std::abort();  // text fields end within their bytes
  return 0;
}
