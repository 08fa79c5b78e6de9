// Results of the older Zr6 box: an "@" index file and the data file of its
// site "A" (named "zA" beside it). The input holds the index, a line
// "====", then the data file.
#include "FuzzSupport.h"

#include "libprs/exchange/Zr6Import.h"
#include "libprs/mt/records/MtStn.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = zr7fuzz::Text(data, size);
  const std::size_t cut = text.find("\n====\n");
  const std::string_view index = text.substr(0, cut);
  const std::string_view rest = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 6);

  {
    CMtStn site;
    std::istringstream in{std::string(rest)};
    ReadZr6Data(site, in);
  }
  zr7fuzz::ClearScratchFolder();
  const std::string indexPath = zr7fuzz::WriteScratchFile("@", index);
  zr7fuzz::WriteScratchFile("zA", rest);
  std::vector<CMtStn> sites;
  std::string error;
  ImportZr6Files(indexPath, sites, error);
  return 0;
}
