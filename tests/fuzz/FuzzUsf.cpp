// A CSAMT USF file imported: the soundings and the sites made of them.
// Whatever the bytes, no point of a site holds a number that is not finite
// unless the point rule judges it impossible (the import turns such a point
// off and names it: a row of a negative error is kept that way).
#include "FuzzSupport.h"

#include "libprs/exchange/UsfFile.h"
#include "libprs/mt/records/MtStn.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::istringstream in{std::string(zr7fuzz::Text(data, size))};
  std::vector<CUsfSounding> soundings;
  (void)ReadUsfFile(in, soundings);  // any outcome is fine; the soundings read are used below
  for (const CUsfSounding& sounding : soundings) {
    CMtStn site;
    FromUsfSounding(site, sounding);
    for (CMtFreq f : site.m_freqs) {
      f.m_bRhoX = f.m_bPhsX = true;  // the masks aside: a point the user turns on
      const RecordPoints bad = NonFinitePoints(f, site.m_impRefType);
      const RecordPoints ruled = ImpossiblePoints(f, site.m_impRefType);
      if ((bad.rhoX && !ruled.rhoX) || (bad.rhoY && !ruled.rhoY) || (bad.phsX && !ruled.phsX) ||
          (bad.phsY && !ruled.phsY) || (bad.tipper && !ruled.tipper))
        std::abort();
    }
  }
  return 0;
}
