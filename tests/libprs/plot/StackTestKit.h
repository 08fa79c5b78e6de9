// A site with segment sets of known single-station estimates, for the stack
// editing tests: records at 100 and 50 Hz; group 0 (6000 Hz, 30 records)
// holds three segments at 100 Hz and two at 50 Hz, group 1 (75 Hz, 2
// records) two at 100 Hz, group 2 none. Segment k of a set has XY apparent
// resistivity SegRho(k) and YX 4 SegRho(k) at 45 degrees, weight k + 1.
#pragma once

#include "libprs/mt/records/MtStn.h"

namespace stacktest {

inline constexpr int64_t kStart = 1700000000;

double SegRho(int k);
CCrossPow Segment(double freq, int k);
CMtStn MakeStackSite();

}  // namespace stacktest
