// The profile line: plane positions, offsets, site order and the map frame.
#include "libprs/plot/ProfileLine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "libprs/common/Geodesy.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/mt/records/SiteList.h"
#include "libprs/plot/SiteMapPlot.h"

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Margin of the map frame around the sites, metres.
constexpr double kDefaultMargin = 50.0;
// Least margin of the map's frame, as a share of the sites' wider extent.
constexpr double kFrameMarginShare = 0.15;

// Geodesic azimuth (degrees) and distance (metres) from one site to another.
bool Geodesic(double lat1, double lon1, double lat2, double lon2, double& azimuth, double& distance) {
  double back = 0.0;
  return GeoInverse(lat1, lon1, lat2, lon2, kGrs80A, kGrs80F, azimuth, back, distance) && std::isfinite(azimuth) &&
         std::isfinite(distance);
}

// Default profile: plane positions from end site A, offsets along A -> B.
bool FitDefaultProfile(CSiteMapPlot& map, const std::vector<double>& lats, const std::vector<double>& lons,
                       std::vector<double>& x, std::vector<double>& y, std::vector<double>& offsets) {
  const size_t n = lats.size();
  const auto [latMin, latMax] = std::minmax_element(lats.begin(), lats.end());
  const auto [lonMin, lonMax] = std::minmax_element(lons.begin(), lons.end());
  double az = 0.0;
  double northSouth = 0.0;
  double eastWest = 0.0;
  if (!Geodesic(*latMin, *lonMin, *latMax, *lonMin, az, northSouth) ||
      !Geodesic(*latMin, *lonMin, *latMin, *lonMax, az, eastWest)) {
    return false;
  }
  // The ends: the first sites in list order holding the extremes of the
  // wider extent (minmax_element finds the first smallest but the last
  // largest, so the largest is looked up again).
  const bool alongLongitude = eastWest >= northSouth;
  const std::vector<double>& along = alongLongitude ? lons : lats;
  const double low = alongLongitude ? *lonMin : *latMin;
  const double high = alongLongitude ? *lonMax : *latMax;
  size_t a = static_cast<size_t>(std::find(along.begin(), along.end(), low) - along.begin());
  size_t b = static_cast<size_t>(std::find(along.begin(), along.end(), high) - along.begin());
  if (map.m_reverse == 1) std::swap(a, b);

  double lineAz = 0.0;
  double length = 0.0;
  if (!Geodesic(lats[a], lons[a], lats[b], lons[b], lineAz, length)) return false;
  std::vector<double> px(n, 0.0), py(n, 0.0), po(n, 0.0);
  for (size_t k = 0; k < n; ++k) {
    if (k == a) continue;
    double siteAz = 0.0;
    double d = 0.0;
    if (!Geodesic(lats[a], lons[a], lats[k], lons[k], siteAz, d)) return false;
    px[k] = d * std::cos(siteAz * kDegToRad);
    py[k] = d * std::sin(siteAz * kDegToRad);
    po[k] = d * std::cos((siteAz - lineAz) * kDegToRad);
  }
  // Plane positions start at 1000 m, so that they stay positive.
  const double minX = *std::min_element(px.begin(), px.end());
  const double minY = *std::min_element(py.begin(), py.end());
  for (size_t k = 0; k < n; ++k) {
    px[k] += (minX < 0.0 ? -minX : 0.0) + 1000.0;
    py[k] += (minY < 0.0 ? -minY : 0.0) + 1000.0;
  }
  map.m_latMin = *latMin;
  map.m_latMax = *latMax;
  map.m_lonMin = *lonMin;
  map.m_lonMax = *lonMax;
  x = std::move(px);
  y = std::move(py);
  offsets = std::move(po);
  return true;
}

// User profile: the sites projected onto the line from end 1 to end 2.
void FitUserProfile(const CSiteMapPlot& map, const std::vector<double>& x, const std::vector<double>& y,
                    std::vector<double>& offsets) {
  const double lineAngle = std::atan2(map.m_x2 - map.m_x1, map.m_y2 - map.m_y1);
  offsets.assign(x.size(), 0.0);
  for (size_t k = 0; k < x.size(); ++k) {
    const double dx = x[k] - map.m_x1;
    const double dy = y[k] - map.m_y1;
    offsets[k] = std::hypot(dx, dy) * std::cos(std::atan2(dx, dy) - lineAngle);
  }
}

// The point at the end of a plane vector (north dx, east dy) from a site;
// the outputs are kept when the geodesy fails.
void PlaneToGeo(double lat, double lon, double dx, double dy, double& latOut, double& lonOut) {
  const double bearing = std::atan2(dy, dx) / kDegToRad;
  double la = 0.0, lo = 0.0, back = 0.0;
  if (!GeoDirect(lat, lon, bearing, std::hypot(dx, dy), kGrs80A, kGrs80F, la, lo, back)) return;
  latOut = la;
  lonOut = lo;
}

}  // namespace

bool FitProfileLine(CSiteMapPlot& map, const std::vector<double>& lats, const std::vector<double>& lons,
                    std::vector<double>& x, std::vector<double>& y, std::vector<double>& offsets) {
  const size_t n = lats.size();
  if (lons.size() != n || n < 2) return false;
  for (size_t k = 0; k < n; ++k) {
    // Written so that NaN fails too.
    if (!(std::fabs(lats[k]) <= 90.0) || !(std::fabs(lons[k]) <= 180.0)) return false;
  }
  std::vector<double> result;
  if (map.m_defaultProfile) {
    if (!FitDefaultProfile(map, lats, lons, x, y, result)) return false;
  } else {
    if (x.size() != n || y.size() != n) return false;
    FitUserProfile(map, x, y, result);
  }
  const double smallest = *std::min_element(result.begin(), result.end());
  for (double& o : result) o -= smallest;
  offsets = std::move(result);
  return true;
}

std::vector<int32_t> CalcProfileLine(std::vector<CMtStn>& sites, CSiteMapPlot& map) {
  const size_t n = sites.size();
  if (n == 0) return {};
  if (n == 1) {
    // No profile through one site: it stands at the plane's origin, in the
    // middle of a frame of twice the margin, its own ends the profile's.
    CMtStn& site = sites[0];
    site.m_planeX = site.m_planeY = site.m_offset = 0.0;
    map.m_margin = kDefaultMargin;
    map.m_xMin = map.m_yMin = -kDefaultMargin;
    map.m_xMax = map.m_yMax = kDefaultMargin;
    if (map.m_defaultProfile) map.m_x1 = map.m_y1 = map.m_x2 = map.m_y2 = 0.0;
    // Where the geodesy fails (a position that is none) the corners are
    // the site's own.
    map.m_latMin = map.m_latMax = site.m_lat;
    map.m_lonMin = map.m_lonMax = site.m_lon;
    PlaneToGeo(site.m_lat, site.m_lon, kDefaultMargin, kDefaultMargin, map.m_latMax, map.m_lonMax);
    PlaneToGeo(site.m_lat, site.m_lon, -kDefaultMargin, -kDefaultMargin, map.m_latMin, map.m_lonMin);
    return {};
  }
  std::vector<double> lats, lons, x, y, offsets;
  for (const CMtStn& s : sites) {
    lats.push_back(s.m_lat);
    lons.push_back(s.m_lon);
    x.push_back(s.m_planeX);
    y.push_back(s.m_planeY);
  }
  if (!FitProfileLine(map, lats, lons, x, y, offsets)) return {};
  for (size_t k = 0; k < n; ++k) {
    sites[k].m_planeX = x[k];
    sites[k].m_planeY = y[k];
    sites[k].m_offset = offsets[k];
  }

  // The margin: the mean spacing of a survey within 20 m, else 50 m.
  const double span = offsets.back() - offsets.front();
  double margin = span < 20.0 ? span / static_cast<double>(n) : kDefaultMargin;
  if (!(margin >= 2.0)) margin = kDefaultMargin;
  map.m_margin = margin;

  // Offset order, each site moved whole within the list's own storage.
  std::vector<int32_t> sorted = ArgSortAscending(offsets);
  std::vector<CMtStn> moved;
  moved.reserve(n);
  for (int32_t k : sorted) moved.push_back(std::move(sites[static_cast<size_t>(k)]));
  for (size_t k = 0; k < n; ++k) sites[k] = std::move(moved[k]);

  if (map.m_defaultProfile) {
    map.m_x1 = sites.front().m_planeX;
    map.m_y1 = sites.front().m_planeY;
    map.m_x2 = sites.back().m_planeX;
    map.m_y2 = sites.back().m_planeY;
  }

  // A square frame around the sites: the wider extent plus the margin on
  // both axes; the other axis moved so that few sites sit nearer its low
  // edge and many are centred. The frame's margin is at least a share of
  // the extent, so that every marker and the label under it stand inside
  // the map, clear of its edges and tick labels.
  const auto [xMin, xMax] = std::minmax_element(x.begin(), x.end());
  const auto [yMin, yMax] = std::minmax_element(y.begin(), y.end());
  const bool eastWider = *yMax - *yMin > *xMax - *xMin;
  const double lo = eastWider ? *yMin : *xMin;
  const double hi = eastWider ? *yMax : *xMax;
  margin = std::max(margin, kFrameMarginShare * (hi - lo));
  const double otherMax = eastWider ? *xMax : *yMax;
  const double nn = static_cast<double>(n);
  const double c = n < 5 ? (nn - 1.0) * 0.4 / nn : (nn - 1.0) * 0.5 / nn;
  const double s = (hi + margin - otherMax) * c;
  double& wideMin = eastWider ? map.m_yMin : map.m_xMin;
  double& wideMax = eastWider ? map.m_yMax : map.m_xMax;
  double& otherMinRef = eastWider ? map.m_xMin : map.m_yMin;
  double& otherMaxRef = eastWider ? map.m_xMax : map.m_yMax;
  wideMin = lo - margin;
  wideMax = hi + margin;
  otherMinRef = lo - margin - s;
  otherMaxRef = hi + margin - s;

  // Geographic corners of the frame, from the first site.
  const CMtStn& first = sites.front();
  PlaneToGeo(first.m_lat, first.m_lon, map.m_xMax - first.m_planeX, map.m_yMax - first.m_planeY, map.m_latMax,
             map.m_lonMax);
  PlaneToGeo(first.m_lat, first.m_lon, map.m_xMin - first.m_planeX, map.m_yMin - first.m_planeY, map.m_latMin,
             map.m_lonMin);
  return sorted;
}
