// Sites processed from recordings of the generator in tools/tsgen, for the
// page tests that check what the pages show against the earth the files were
// made from.
#pragma once

#include "libprs/mt/records/MtStn.h"

namespace plottest {

// A recording of `records` records at `rate` Hz (6000 or 75) over a
// uniform half-space of resistivity rho (ohm-m), Ex on 80 m and Ey on 60 m,
// processed with local H reference and its segments kept. Made once per
// combination and test program.
const CMtStn& HalfSpaceSite(int rate, int records, double rho);

}  // namespace plottest
