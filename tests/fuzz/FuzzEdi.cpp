// An EDI file imported: the reader, the conversion to a site, and the site
// exported again (record and text); and the import the document runs, after
// which, whatever the bytes, no enabled point holds a number that is not
// finite.
#include "FuzzSupport.h"

#include "libprs/exchange/EdiFile.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/mt/records/MtStn.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = zr7fuzz::Text(data, size);
  {
    CMtStn site;
    std::vector<std::string> warnings;
    if (ImportEdiFile(zr7fuzz::WriteScratchFile("x.edi", text), 50.0, site, warnings).empty()) {
      for (const CMtFreq& f : site.m_freqs) {
        if (NonFinitePoints(f, site.m_impRefType).Any()) std::abort();
      }
    }
  }
  std::istringstream in{std::string(text)};
  CEdiFile edi;
  if (!edi.Read(in, 50.0).empty()) return 0;
  CMtStn site;
  FromEdiFile(site, edi);
  CEdiFile out;
  if (ToEdiFile(site, out, "/fuzz/site.EDI")) {
    std::ostringstream written;
    out.Write(written);
  }
  return 0;
}
