// Results of the older Zr6 box: an "@" index file and the data file of its
// site "A" (named "zA" beside it). The input holds the index, a line
// "====", then the data file. Whatever the bytes, every number that reaches
// a site is finite, but for a value the file does not give (a missing
// element, no number): no point that needs one is on.
#include "FuzzSupport.h"

#include "libprs/exchange/Zr6Import.h"
#include "libprs/mt/records/MtStn.h"

#include <cmath>
#include <complex>
#include <cstdlib>
#include <sstream>

namespace {

// ruled: the import's point rule has run (ImportZr6Files), so no point on
// gives a number that is not finite.
void CheckFinite(const CMtStn& site, bool ruled) {
  const auto finite = [](std::complex<double> z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); };
  if (!std::isfinite(site.m_planeX) || !std::isfinite(site.m_planeY) || !std::isfinite(site.m_exDipole) ||
      !std::isfinite(site.m_eyDipole))
    std::abort();
  const auto missing = [](std::complex<double> z) { return std::isnan(z.real()) && std::isnan(z.imag()); };
  for (const CMtFreq& f : site.m_freqs) {
    const CImpTensor& z = f.m_tensor;
    if (!std::isfinite(f.m_freq)) std::abort();
    for (const std::complex<double> e : {z.Zxx, z.Zxy, z.Zyx, z.Zyy}) {
      if (!finite(e) && !missing(e)) std::abort();
    }
    if ((missing(z.Zxy) && (f.m_bRhoX || f.m_bPhsX)) || (missing(z.Zyx) && (f.m_bRhoY || f.m_bPhsY))) std::abort();
    if (ruled && NonFinitePoints(f, site.m_impRefType).Any()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = zr7fuzz::Text(data, size);
  const std::size_t cut = text.find("\n====\n");
  const std::string_view index = text.substr(0, cut);
  const std::string_view rest = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 6);

  {
    CMtStn site;
    std::istringstream in{std::string(rest)};
    std::string problem;
    // A refused file gives no record.
    const bool read = ReadZr6Data(site, in, &problem);
    if (!problem.empty() && (read || !site.m_freqs.empty())) std::abort();
    CheckFinite(site, false);
  }
  zr7fuzz::ClearScratchFolder();
  const std::string indexPath = zr7fuzz::WriteScratchFile("@", index);
  zr7fuzz::WriteScratchFile("zA", rest);
  std::vector<CMtStn> sites;
  std::string error;
  ImportZr6Files(indexPath, sites, error);
  for (const CMtStn& site : sites) CheckFinite(site, true);
  return 0;
}
