// The finishing steps of the USF and "@" imports, whose sites come with
// frequency bands the plot ranges do not cover yet and with positions given
// only as plane offsets (x north, y east, metres).
#pragma once

#include <vector>

class CMtStn;

// Fits the frequency range to whole decades around every record's frequency
// (10^floor(log10 lowest) to 10^ceil(log10 highest); both bounds replaced)
// and widens the apparent-resistivity range to whole decades around every
// XY resistivity the records yield (and YX unless the site is XY only,
// reference type 8). The resistivity range only widens; a bound without any
// value above 0 stays as it was.
void CalcAutoPlotRange(const std::vector<CMtStn>& sites, double& freqMin, double& freqMax, double& rhoMin,
                       double& rhoMax);

// Places the second and later sites by their plane offsets from the first:
// each gets the latitude and longitude at the offset's distance and azimuth
// from the first site's position on GRS80. False, nothing changed, for fewer
// than two sites. A site whose position cannot be computed (the first site's
// position is no position) keeps its own.
[[nodiscard]] bool SetLatLonFromOffsets(std::vector<CMtStn>& sites);
