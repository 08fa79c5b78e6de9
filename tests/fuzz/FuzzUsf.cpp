// A CSAMT USF file imported: the soundings and the sites made of them.
#include "FuzzSupport.h"

#include "libprs/exchange/UsfFile.h"
#include "libprs/mt/records/MtStn.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::istringstream in{std::string(zr7fuzz::Text(data, size))};
  std::vector<CUsfSounding> soundings;
  (void)ReadUsfFile(in, soundings);  // any outcome is fine; the soundings read are used below
  for (const CUsfSounding& sounding : soundings) {
    CMtStn site;
    FromUsfSounding(site, sounding);
  }
  return 0;
}
