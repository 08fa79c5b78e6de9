/*
 * Makes, caches and returns a processed half-space site for each (rate, records, rho) combination:
 * a synthetic box recording is written to a temporary directory, processed with a fixed seed, and
 * kept in a static map so later calls skip regeneration.
 */
#include "GeneratedSite.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

#include "support/SynthSite.h"
#include "support/TestSupport.h"

namespace plottest {

const CMtStn& HalfSpaceSite(int rate, int records, double rho) {
  // Map entries keep their addresses when others are inserted, so every returned reference stays
  // valid for the program's life.
  static std::map<std::tuple<int, int, double>, CMtStn> made;
  const auto key = std::make_tuple(rate, records, rho);
  const auto found = made.find(key);
  if (found != made.end()) return found->second;
  zr7test::TempDir dir;
  tsgen::MtSiteSpec spec;
  spec.model.rho = {rho};
  spec.instrument = synth::FieldInstrument();
  TsDatasetItem item;
  // At 75 Hz a record holds 4500 samples; any other rate holds one second, e.g. 6000 samples at
  // 6000 Hz.
  const int samples = rate == 75 ? 4500 : rate;
  item.local = synth::WriteBox(dir.path() / "data", synth::FieldBox(rate, samples, records, 31), spec, dir.path() / "cal");
  CMtStn s;
  std::mt19937 rng(3);
  // The fixed seed makes repeated runs process identically, and an empty returned message is
  // expected.
  EXPECT_EQ(s.ProcessTs({item}, (dir.path() / "cal").string(), RefChoice{1},
                        {.hasHz = true, .keepSegments = true, .rng = &rng}),
            "");
  return made.emplace(key, std::move(s)).first->second;
}

}  // namespace plottest
