// A CSAMT USF file imported: the soundings and the sites made of them.
#include "FuzzSupport.h"

#include "libprs/exchange/UsfFile.h"
#include "libprs/mt/records/MtStn.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::istringstream in{std::string(zr7fuzz::Text(data, size))};
  std::vector<CUsfSounding> soundings;
  ReadUsfFile(in, soundings);
  for (const CUsfSounding& sounding : soundings) {
    CMtStn site;
    FromUsfSounding(site, sounding);
  }
  return 0;
}
