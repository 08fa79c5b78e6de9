// Plot ranges and positions of imported sites.
#include "libprs/exchange/ImportFinish.h"

#include <algorithm>
#include <cmath>

#include "libprs/common/Geodesy.h"
#include "libprs/mt/records/MtStn.h"

void CalcAutoPlotRange(const std::vector<CMtStn>& sites, double& freqMin, double& freqMax, double& rhoMin,
                       double& rhoMax) {
  // The highs start at 0, so a bound for which no value above 0 is found fails its check after the
  // loop and the caller's bound stays.
  double lowFreq = 1e20;
  double highFreq = 0.0;
  double lowRho = 1e20;
  double highRho = 0.0;
  const auto addRho = [&](double rho) {
    lowRho = std::min(lowRho, rho);
    highRho = std::max(highRho, rho);
  };
  for (const CMtStn& site : sites) {
    for (const CMtFreq& f : site.m_freqs) {
      lowFreq = std::min(lowFreq, f.m_freq);
      highFreq = std::max(highFreq, f.m_freq);
      double rho = 0.0;
      // Only a resistivity the record yields counts; no error bar is asked for.
      if (f.GetRhoXy(rho, nullptr, site.m_impRefType, 1.0)) addRho(rho);
      if (site.m_impRefType != ImpRefType::XyOnly && f.GetRhoYx(rho, nullptr, site.m_impRefType, 1.0)) addRho(rho);
    }
  }
  // Example: lowest 0.35 Hz gives log10 -0.46, floor -1, so 0.1; highest 8192 Hz gives 3.91, ceil
  // 4, so 10000.
  if (lowFreq > 0.0) freqMin = std::pow(10.0, std::floor(std::log10(lowFreq)));
  if (highFreq > 0.0) freqMax = std::pow(10.0, std::ceil(std::log10(highFreq)));
  // Taking min and max with the caller's bounds means the resistivity range only widens.
  if (lowRho > 0.0) rhoMin = std::min(rhoMin, std::pow(10.0, std::floor(std::log10(lowRho))));
  if (highRho > 0.0) rhoMax = std::max(rhoMax, std::pow(10.0, std::ceil(std::log10(highRho))));
}

bool SetLatLonFromOffsets(std::vector<CMtStn>& sites) {
  if (sites.size() < 2) return false;
  const CMtStn& origin = sites.front();
  for (std::size_t i = 1; i < sites.size(); ++i) {
    CMtStn& site = sites[i];
    // Plane x is north and y east, so atan2(east, north) is the azimuth clockwise from north:
    // offsets north 0, east 100 give azimuth 90 and distance 100.
    const double dNorth = site.m_planeX - origin.m_planeX;
    const double dEast = site.m_planeY - origin.m_planeY;
    const double distance = std::hypot(dNorth, dEast);
    const double azimuth = std::atan2(dEast, dNorth) * 180.0 / 3.141592653589793;
    double lat = 0.0;
    double lon = 0.0;
    double backAzimuth = 0.0;
    if (GeoDirect(origin.m_lat, origin.m_lon, azimuth, distance, kGrs80A, kGrs80F, lat, lon, backAzimuth)) {
      site.m_lat = lat;
      site.m_lon = lon;
    }
  }
  return true;
}
