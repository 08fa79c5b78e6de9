// An EDI file imported: the reader, the conversion to a site, and the site
// exported again (record and text).
#include "FuzzSupport.h"

#include "libprs/exchange/EdiFile.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/mt/records/MtStn.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::istringstream in{std::string(zr7fuzz::Text(data, size))};
  CEdiFile edi;
  if (!edi.Read(in, 50.0).empty()) return 0;
  CMtStn site;
  FromEdiFile(site, edi);
  CEdiFile out;
  if (ToEdiFile(site, out, "/fuzz/site.EDI")) {
    std::ostringstream text;
    out.Write(text);
  }
  return 0;
}
