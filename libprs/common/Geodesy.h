// Ellipsoid geodesy: the direct and inverse geodesic problems after Vincenty
// (modified Rainsford method with Helmert's elliptical terms, iterating the
// longitude difference on the auxiliary sphere), a meridian-arc series for
// meridional lines, a lift-off-azimuth solution for nearly antipodal points on
// the equator, and plane coordinates of a line of stations.
//
// Latitudes and longitudes in degrees (north and east positive), azimuths in
// degrees clockwise from north, distances in metres. The ellipsoid is given
// by its semi-major axis a (metres) and flattening f; the program always
// passes GRS80. All functions are stateless and may be called from any thread.
#pragma once

#include <vector>

// GRS80 ellipsoid (the GPS positions of the box refer to it).
inline constexpr double kGrs80A = 6378137.0;
inline constexpr double kGrs80F = 0.0033528106811836675;  // 1 / 298.25722210088

// Inverse problem: forward azimuth az12 at point 1 towards point 2, back
// azimuth az21 at point 2 towards point 1 (both in [0, 360]) and the geodesic
// distance s. Points on one meridian: az12 0 (point 2 north) or 180, az21 the
// opposite; two equal points give s 0, az12 180, az21 0. Longitudes may differ
// by any amount within +-360 degrees (179 and -179 are 2 degrees apart).
// Returns false with s, az12, az21 all 0 for nearly antipodal points (longitude
// difference at least (1 - f) * 180 degrees) of which one lies within 0.007
// rad of the equator without being on it, where the iteration has no
// solution; false with NaN results for non-finite input or an ellipsoid with
// a <= 0 or f outside [0, 1). The iteration stops after 8 steps.
[[nodiscard]] bool GeoInverse(double lat1, double lon1, double lat2, double lon2, double a, double f,
                double& az12, double& az21, double& s);

// Direct problem: the point at distance s (metres, may be negative) along
// azimuth az12 from (lat1, lon1), and the back azimuth az21 in (0, 360] at that
// point towards the start. lon2 is not brought into +-180. Returns false, with
// NaN results, for non-finite input or results or an ellipsoid as above.
[[nodiscard]] bool GeoDirect(double lat1, double lon1, double az12, double s, double a, double f,
               double& lat2, double& lon2, double& az21);

// Meridian arc length (metres, signed) from latitude lat1 to lat2 (radians).
double GeoMeridianArc(double a, double f, double lat1, double lat2);

// Lift-off solution for two points on the equator whose longitude difference
// dlon (radians, in (-pi, pi]) is at least (1 - f) * pi: the azimuths az12 and
// az21 (radians), the constants A0 and B0 of the geodesic, and D, the equator
// arc a * |dlon| minus the geodesic length.
void GeoAntipodalSolve(double a, double f, double dlon, double& az12, double& az21, double& A0,
                       double& B0, double& D);

// Plane coordinates of a line of stations on GRS80: north and east (metres)
// of each station from the start station, made non-negative and then moved by
// shift; offset = distance along the line's azimuth from the start, plus base.
// The line runs between the stations of least and greatest longitude when the
// survey extends at least as far east-west as north-south (first of equal
// ones), else of least and greatest latitude; direction 1 reverses its
// azimuth. False, with all three lists empty, for lists of different length,
// fewer than 2 stations, or a latitude or longitude that is not finite or
// beyond +-90 / +-180.
[[nodiscard]] bool CalcLineDistances(const std::vector<double>& lats, const std::vector<double>& lons,
                       std::vector<double>& north, std::vector<double>& east,
                       std::vector<double>& offset, int direction, double base, double shift);
