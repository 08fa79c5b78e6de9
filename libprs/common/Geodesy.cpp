// Ellipsoid geodesy after Vincenty (1975): "Direct and inverse solutions of
// geodesics on the ellipsoid with application of nested equations", Survey
// Review 23(176). The inverse problem uses the modified Rainsford method with
// Helmert's elliptical terms to fourth order in f; the direct problem is the
// nested form of the NGS program DIRECT1.
#include "libprs/common/Geodesy.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Tolerances of the method: longitude convergence and the tests for points on
// the equator and for meridional lines.
constexpr double kLambdaEps = 5e-14;
constexpr double kZeroEps = 5e-15;
// Fixed caps: the inverse loop stops after 8 steps and the antipodal loop after 7, using whatever
// value the last step gave.
constexpr int kInverseIterations = 8;
constexpr int kAntipodalIterations = 7;
// The direct iteration contracts by about f per step and settles within a
// dozen steps; the cap only matters for absurd distances, where the absolute
// tolerance lies below the spacing of doubles near y.
constexpr int kDirectIterations = 100;

// An f of 0 is a sphere; f must stay under 1 so that the minor axis (1 - f) * a stays positive.
bool ValidEllipsoid(double a, double f) {
  return std::isfinite(a) && std::isfinite(f) && a > 0.0 && f >= 0.0 && f < 1.0;
}

bool AllFinite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Turns an atan2 angle in (-pi, pi] into degrees in [0, 360). Example: -pi/2 gives -90 and then
// 270.
double Degrees360(double radians) {
  const double d = radians * kRadToDeg;
  return d < 0.0 ? d + 360.0 : d;
}

// Series coefficient A (or B0) of the distance on the auxiliary sphere.
double DistanceSeriesA(double u2) {
  return 1.0 + u2 / 4.0 - 3.0 * u2 * u2 / 64.0 + 5.0 * u2 * u2 * u2 / 256.0 -
         175.0 * u2 * u2 * u2 * u2 / 16384.0;
}

}  // namespace

// Arc length along a meridian between two latitudes in radians, by a series in powers of e2 up to
// e10. The result is signed and is negative when lat2 lies south of lat1. Example: f = 0 gives e2
// = 0, A = 1 and every other coefficient 0, so the result is a * (lat2 - lat1), the arc of a
// circle.
double GeoMeridianArc(double a, double f, double lat1, double lat2) {
  const double e2 = f * (2.0 - f);
  const double e4 = e2 * e2;
  const double e6 = e4 * e2;
  const double e8 = e6 * e2;
  const double e10 = e8 * e2;
  const double A = 1.0 + 3.0 * e2 / 4.0 + 45.0 * e4 / 64.0 + 175.0 * e6 / 256.0 +
                   11025.0 * e8 / 16384.0 + 43659.0 * e10 / 65536.0;
  const double B = 3.0 * e2 / 4.0 + 15.0 * e4 / 16.0 + 525.0 * e6 / 512.0 + 2205.0 * e8 / 2048.0 +
                   72765.0 * e10 / 65536.0;
  const double C = 15.0 * e4 / 64.0 + 105.0 * e6 / 256.0 + 2205.0 * e8 / 4096.0 +
                   10395.0 * e10 / 16384.0;
  const double D = 35.0 * e6 / 512.0 + 315.0 * e8 / 2048.0 + 31185.0 * e10 / 131072.0;
  const double E = 315.0 * e8 / 16384.0 + 3465.0 * e10 / 65536.0;
  const double F = 693.0 * e10 / 131072.0;
  const double scale = a * (1.0 - e2);
  // From the equator to a pole the sine terms vanish exactly.
  if (std::fabs(std::fabs(lat2) - kPi / 2.0) < kZeroEps && std::fabs(lat1) <= kZeroEps) {
    // Skipping the sine terms avoids the small nonzero values that sin of a rounded multiple of pi
    // gives in doubles.
    return scale * A * (lat2 - lat1);
  }
  const auto term = [&](double k) { return std::sin(k * lat2) - std::sin(k * lat1); };
  return scale * (A * (lat2 - lat1) - B / 2.0 * term(2.0) + C / 4.0 * term(4.0) -
                  D / 6.0 * term(6.0) + E / 8.0 * term(8.0) - F / 10.0 * term(10.0));
}

// For two points on the equator that are nearly antipodal. It finds the azimuth by iterating alpha
// = asin(c / A0), where A0 depends on cos^2 alpha, and returns D, the amount by which the distance
// falls short of a * |dlon|. Azimuths come out in radians. Example: dlon = pi gives c = 0, so
// alpha = 0 and az12 = 0, due north. Then D = a*pi*(1 - B0*(1 - f)), and the caller's s = a*pi - D
// = b*pi*B0, half a meridian.
void GeoAntipodalSolve(double a, double f, double dlon, double& az12, double& az21, double& A0,
                       double& B0, double& D) {
  const double c = (kPi - std::fabs(dlon)) / (f * kPi);
  const double t2 = -f * (1.0 + f + f * f) / 4.0;
  const double t4 = 3.0 * f * f * (1.0 + 9.0 * f / 4.0) / 16.0;
  const double t6 = -25.0 * f * f * f / 128.0;
  // Asin arguments are kept in [-1, 1] against rounding at the region's edge.
  const auto asinClamped = [](double x) { return std::asin(std::clamp(x, -1.0, 1.0)); };
  double alpha = asinClamped(c);
  double next = alpha;
  A0 = 1.0;
  for (int i = 0; i < kAntipodalIterations; ++i) {
    const double c2 = std::cos(alpha) * std::cos(alpha);
    A0 = 1.0 + t2 * c2 + t4 * c2 * c2 + t6 * c2 * c2 * c2;
    next = asinClamped(c / A0);
    if (std::fabs(next - alpha) < 5e-13) break;
    alpha = next;
  }
  // A westward difference mirrors the azimuth to 2pi minus it, and the back azimuth mirrors az12
  // the same way.
  az12 = dlon < 0.0 ? 2.0 * kPi - next : next;
  az21 = 2.0 * kPi - az12;
  const double e2 = f * (2.0 - f);
  const double ep2 = e2 / (1.0 - e2);
  const double cosAz = std::cos(az12);
  B0 = DistanceSeriesA(ep2 * cosAz * cosAz);
  D = a * kPi * (1.0 - f * std::fabs(std::sin(az12)) * A0 - B0 * (1.0 - f));
}

// Latitudes, longitudes and the returned azimuths are in degrees; s is in the unit of a. Input
// that is not finite, or an ellipsoid that is not valid, gives NaN outputs and false.
bool GeoInverse(double lat1, double lon1, double lat2, double lon2, double a, double f,
                double& az12, double& az21, double& s) {
  if (!AllFinite({lat1, lon1, lat2, lon2}) || !ValidEllipsoid(a, f)) {
    az12 = az21 = s = kNaN;
    return false;
  }
  const double phi1 = lat1 * kDegToRad;
  const double phi2 = lat2 * kDegToRad;
  const double L = (lon2 - lon1) * kDegToRad;

  // On the same meridian the series arc gives the distance. az12 is 180 when phi2 is not north of
  // phi1, and that includes equal points.
  if (std::fabs(L) < kLambdaEps) {
    s = std::fabs(GeoMeridianArc(a, f, phi1, phi2));
    az12 = phi2 > phi1 ? 0.0 : 180.0;
    az21 = phi2 > phi1 ? 180.0 : 0.0;
    return true;
  }

  double Lr = L;  // L brought into (-pi, pi] for the region tests
  // Example: an L of 350 degrees becomes -10 degrees, so d is 10 degrees; an L of -190 degrees
  // becomes 170 degrees.
  if (L >= kPi && L < 2.0 * kPi) {
    Lr = L - 2.0 * kPi;
  } else if (L > -2.0 * kPi && L <= -kPi) {
    Lr = L + 2.0 * kPi;
  }
  double d = std::fabs(Lr);
  if (d > kPi) d = 2.0 * kPi - d;

  // Within f * pi of a half turn the points are nearly antipodal. The general iteration is used
  // here only when both points lie more than 0.007 rad from the equator, or when one lies on it
  // and the other is clearly off it.
  if (d >= (1.0 - f) * kPi) {
    const double r1 = std::fabs(phi1);
    const double r2 = std::fabs(phi2);
    const bool general = (r1 > 0.007 && r2 > 0.007) || (r1 < kLambdaEps && r2 > 0.007) ||
                         (r2 < kLambdaEps && r1 > 0.007);
    if (!general) {
      if (r1 <= kLambdaEps && r2 <= kLambdaEps) {
        double A0 = 0.0;
        double B0 = 0.0;
        double D = 0.0;
        GeoAntipodalSolve(a, f, Lr, az12, az21, A0, B0, D);
        // D is the shortfall from the equatorial arc a * |Lr|; the azimuths come back in radians
        // and are turned into degrees.
        s = a * std::fabs(Lr) - D;
        az12 *= kRadToDeg;
        az21 *= kRadToDeg;
        return true;
      }
      // Nearly antipodal with a point just off the equator: the iteration
      // cannot reach a solution there.
      az12 = az21 = s = 0.0;
      return false;
    }
  }

  // Reduced latitudes on the auxiliary sphere. K1 and K3 gather the powers of f used by the series
  // P to S of the longitude correction.
  const double u1 = std::atan((1.0 - f) * std::tan(phi1));
  const double u2 = std::atan((1.0 - f) * std::tan(phi2));
  const double su1 = std::sin(u1);
  const double cu1 = std::cos(u1);
  const double su2 = std::sin(u2);
  const double cu2 = std::cos(u2);
  const double K1 = f * f + f * f * f + f * f * f * f;
  const double K3 = f * f * f * (1.0 + 9.0 * f / 4.0);
  const double f4 = f * f * f * f;

  double lambda = L;
  double sinSigma = 0.0;
  double cosSigma = 1.0;
  double sigma = 0.0;
  double c2 = 1.0;
  double cos2Sm = 1.0;
  // lambda, the longitude difference on the auxiliary sphere, starts at L and is refined up to 8
  // times; if the cap is reached without settling, the last value is used as it stands.
  for (int i = 0; i < kInverseIterations; ++i) {
    const double sl = std::sin(lambda);
    const double cl = std::cos(lambda);
    const double cross = cu1 * su2 - su1 * cu2 * cl;
    sinSigma = std::sqrt((cu2 * sl) * (cu2 * sl) + cross * cross);
    if (sinSigma == 0.0) {
      // The longitudes differ by a whole turn: one point, as on a meridian.
      s = 0.0;
      az12 = 180.0;
      az21 = 0.0;
      return true;
    }
    cosSigma = su1 * su2 + cu1 * cu2 * cl;
    sigma = std::atan2(sinSigma, cosSigma);
    // sinAlpha is the sine of the azimuth where the geodesic crosses the equator. c2, its squared
    // cosine, is near zero for a line along the equator, and there the division that gives cos2Sm
    // is skipped.
    const double sinAlpha = cu1 * cu2 * sl / sinSigma;
    c2 = 1.0 - sinAlpha * sinAlpha;
    cos2Sm = c2 > kZeroEps ? cosSigma - 2.0 * su1 * su2 / c2 : cosSigma;
    const double P = f - K1 * c2 / 4.0 + 3.0 * K3 * c2 * c2 / 16.0 - 25.0 * f4 * c2 * c2 * c2 / 128.0;
    const double Q = K1 * c2 / 4.0 - K3 * c2 * c2 / 4.0 + 75.0 * f4 * c2 * c2 * c2 / 256.0;
    const double R = K3 * c2 * c2 / 32.0 - 15.0 * f4 * c2 * c2 * c2 / 256.0;
    const double S = 5.0 * f4 * c2 * c2 * c2 / 768.0;
    const double sin2Sigma = 2.0 * sinSigma * cosSigma;
    const double sin3Sigma = (3.0 - 4.0 * sinSigma * sinSigma) * sinSigma;
    const double next =
        L + sinAlpha * (P * sigma + Q * sinSigma * cos2Sm + R * sin2Sigma * (2.0 * cos2Sm * cos2Sm - 1.0) +
                        S * sin3Sigma * (4.0 * cos2Sm * cos2Sm * cos2Sm - 3.0 * cos2Sm));
    const bool settled = std::fabs(next - lambda) < kLambdaEps;
    lambda = next;
    if (settled) break;
  }

  // The distance comes from the arc sigma by the series on the auxiliary sphere, scaled by the
  // minor axis b, using the sigma, sinSigma and cos2Sm of the last iteration.
  const double e2 = f * (2.0 - f);
  const double ep2 = e2 / (1.0 - e2);
  const double u2sq = ep2 * c2;
  const double A = DistanceSeriesA(u2sq);
  const double B = -u2sq / 4.0 + u2sq * u2sq / 16.0 - 15.0 * u2sq * u2sq * u2sq / 512.0 +
                   35.0 * u2sq * u2sq * u2sq * u2sq / 2048.0;
  const double C = -u2sq * u2sq / 128.0 + 3.0 * u2sq * u2sq * u2sq / 512.0 -
                   35.0 * u2sq * u2sq * u2sq * u2sq / 8192.0;
  const double Dc = -u2sq * u2sq * u2sq / 1536.0 + 5.0 * u2sq * u2sq * u2sq * u2sq / 6144.0;
  const double sin2Sigma = 2.0 * sinSigma * cosSigma;
  const double sin3Sigma = (3.0 - 4.0 * sinSigma * sinSigma) * sinSigma;
  const double b = (1.0 - f) * a;
  s = b * (A * sigma + B * sinSigma * cos2Sm + C * sin2Sigma * (2.0 * cos2Sm * cos2Sm - 1.0) +
           Dc * sin3Sigma * (4.0 * cos2Sm * cos2Sm * cos2Sm - 3.0 * cos2Sm));

  // When both points are on the equator, az12 is due east (90) if Lr is not negative, otherwise
  // due west (270), and the back azimuth is the opposite one.
  if (std::fabs(su1) < kZeroEps && std::fabs(su2) < kZeroEps) {
    az12 = Lr >= 0.0 ? 90.0 : 270.0;
    az21 = std::fmod(az12 + 180.0, 360.0);
  } else {
    const double sl = std::sin(lambda);
    const double cl = std::cos(lambda);
    // Forward and back azimuths come from the final lambda; the back azimuth is turned by pi so
    // that it points from the second point toward the first.
    az12 = Degrees360(std::atan2(cu2 * sl, cu1 * su2 - su1 * cu2 * cl));
    az21 = Degrees360(kPi + std::atan2(cu1 * sl, -su1 * cu2 + cu1 * su2 * cl));
  }
  return true;
}

bool GeoDirect(double lat1, double lon1, double az12, double s, double a, double f,
               double& lat2, double& lon2, double& az21) {
  // The outputs are set to NaN first, so every false return leaves NaN outputs.
  lat2 = lon2 = az21 = kNaN;
  if (!AllFinite({lat1, lon1, az12, s}) || !ValidEllipsoid(a, f)) return false;
  const double r = 1.0 - f;
  const double phi1 = lat1 * kDegToRad;
  const double alpha = az12 * kDegToRad;

  // tu is the tangent of the reduced latitude. beta is twice the arc from the equator crossing to
  // the start, so cos(beta + y) below gives cos(2 sigma_m) for the midpoint.
  const double tu = r * std::sin(phi1) / std::cos(phi1);
  const double sf = std::sin(alpha);
  const double cf = std::cos(alpha);
  const double beta = cf != 0.0 ? 2.0 * std::atan2(tu, cf) : 0.0;
  const double cu = 1.0 / std::sqrt(tu * tu + 1.0);
  const double su = tu * cu;
  const double sa = cu * sf;
  const double c2a = 1.0 - sa * sa;

  // Together with the next step, x becomes (sqrt(1 + u2) - 1) / (sqrt(1 + u2) + 1), where u2 =
  // (1/r^2 - 1) * c2a: this step gives the root plus one, and the next subtracts 2 and divides.
  // Example: f = 0 gives u2 = 0 and x = 0, so c = 1 and d = 0.
  double x = std::sqrt((1.0 / (r * r) - 1.0) * c2a + 1.0) + 1.0;
  x = (x - 2.0) / x;
  double c = (x * x / 4.0 + 1.0) / (1.0 - x);
  const double d = (0.375 * x * x - 1.0) * x;

  // The first guess of the arc is the distance over b * c. Example: for f = 0, d is 0, so the loop
  // leaves y = t = s / a at once.
  const double t = s / (r * a * c);
  double y = t;
  double sy = 0.0;
  double cy = 1.0;
  double cz = 1.0;
  double e = 1.0;
  for (int i = 0; i < kDirectIterations; ++i) {
    sy = std::sin(y);
    cy = std::cos(y);
    cz = std::cos(beta + y);
    e = 2.0 * cz * cz - 1.0;
    const double previous = y;
    // Fixed-point step, with cz = cos(2 sigma_m) and e = cos(4 sigma_m); it stops at an absolute
    // change of 5e-14.
    y = (((4.0 * sy * sy - 3.0) * (2.0 * e - 1.0) * cz * d / 6.0 + e * cy) * d / 4.0 - cz) * sy * d + t;
    if (std::fabs(y - previous) <= 5e-14) break;
  }

  const double g = cu * cy * cf - su * sy;
  const double phi2 = std::atan2(su * cy + cu * sy * cf, r * std::sqrt(sa * sa + g * g));
  x = std::atan2(sy * sf, cu * cy - su * sy * cf);
  // c is reused as the longitude coefficient of f. x holds the longitude difference on the
  // auxiliary sphere, and dlon corrects it for the ellipsoid.
  c = ((4.0 - 3.0 * c2a) * f + 4.0) * c2a * f / 16.0;
  const double dlon = x - (1.0 - c) * f * sa * ((e * cy * c + cz) * sy * c + y);

  lat2 = phi2 * kRadToDeg;
  lon2 = lon1 + dlon * kRadToDeg;
  // The back azimuth is the direction at the end point turned by a half turn.
  az21 = (std::atan2(sa, g) + kPi) * kRadToDeg;
  // Input that still yields NaN or infinity here, such as one that overflows, is reported as a
  // failure.
  if (!AllFinite({lat2, lon2, az21})) {
    lat2 = lon2 = az21 = kNaN;
    return false;
  }
  return true;
}

// Places each station in local north and east distances from a start station, in the unit of
// kGrs80A, and gives its offset along a line through the stations. Unequal lengths, fewer than 2
// stations, or a coordinate out of range give false and empty outputs.
bool CalcLineDistances(const std::vector<double>& lats, const std::vector<double>& lons,
                       std::vector<double>& north, std::vector<double>& east,
                       std::vector<double>& offset, int direction, double base, double shift) {
  north.clear();
  east.clear();
  offset.clear();
  const std::size_t n = lats.size();
  if (lons.size() != n || n < 2) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // Written so that NaN fails too.
    if (!(std::fabs(lats[i]) <= 90.0) || !(std::fabs(lons[i]) <= 180.0)) return false;
  }

  // This is the bounding box of the stations. dNS is measured along its western meridian and dEW
  // along its southern parallel.
  const auto [minLat, maxLat] = std::minmax_element(lats.begin(), lats.end());
  const auto [minLon, maxLon] = std::minmax_element(lons.begin(), lons.end());
  double az12 = 0.0;
  double az21 = 0.0;
  double dNS = 0.0;
  double dEW = 0.0;
  // The coordinates are checked above; the only failure left, a nearly
  // antipodal pair, gives 0 (as GeoInverse documents), which the code below
  // takes as it is.
  (void)GeoInverse(*minLat, *minLon, *maxLat, *minLon, kGrs80A, kGrs80F, az12, az21, dNS);
  (void)GeoInverse(*minLat, *minLon, *minLat, *maxLon, kGrs80A, kGrs80F, az12, az21, dEW);

  // The line runs along the wider extent, between the first stations holding
  // its least and its greatest coordinate.
  const bool eastWest = dEW >= dNS;
  // A tie counts as east-west.
  const std::vector<double>& along = eastWest ? lons : lats;
  const auto indexOf = [&](double value) {
    return static_cast<std::size_t>(std::find(along.begin(), along.end(), value) - along.begin());
  };
  const std::size_t start = indexOf(eastWest ? *minLon : *minLat);
  const std::size_t end = indexOf(eastWest ? *maxLon : *maxLat);

  double lineAz = 0.0;
  double dist = 0.0;
  // As above: the points are checked; an antipodal pair gives 0.
  if (direction == 1) {
    (void)GeoInverse(lats[end], lons[end], lats[start], lons[start], kGrs80A, kGrs80F, lineAz, az21, dist);
  } else {
    (void)GeoInverse(lats[start], lons[start], lats[end], lons[end], kGrs80A, kGrs80F, lineAz, az21, dist);
  }
  // lineAz points from the end toward the start when direction is 1, otherwise from the start
  // toward the end; reversing it flips the sign of every offset's distance part.
  lineAz *= kDegToRad;

  north.assign(n, 0.0);
  east.assign(n, 0.0);
  offset.assign(n, 0.0);
  offset[start] = base;
  // Each station's distance and azimuth from the start give its north and east, and its offset is
  // the projection onto the line plus base. Example: a station 1000 from the start at 30 degrees,
  // with lineAz 0, gives north 866, east 500 and offset 866 + base.
  for (std::size_t i = 0; i < n; ++i) {
    if (i == start) continue;
    double theta = 0.0;
    // As above.
    (void)GeoInverse(lats[start], lons[start], lats[i], lons[i], kGrs80A, kGrs80F, theta, az21, dist);
    theta *= kDegToRad;
    north[i] = dist * std::cos(theta);
    east[i] = dist * std::sin(theta);
    offset[i] = dist * std::cos(theta - lineAz) + base;
  }

  // The start station sits at 0, so each minimum is at most 0, and subtracting it makes the
  // smallest value 0 before shift is added. Example: norths 0, -200 and 300 become 200, 0 and 500,
  // then each gains shift.
  const double minNorth = *std::min_element(north.begin(), north.end());
  const double minEast = *std::min_element(east.begin(), east.end());
  for (std::size_t i = 0; i < n; ++i) {
    if (minNorth < 0.0) north[i] -= minNorth;
    if (minEast < 0.0) east[i] -= minEast;
    north[i] += shift;
    east[i] += shift;
  }
  return true;
}
