/*
 * Builds the site that the stack-editing tests share, from model stacks in the plot test kit: each
 * record and segment set gets its estimates from Segment, so the tests can predict the values
 * after stacking.
 */
#include "StackTestKit.h"

#include "support/PlotTestKit.h"

namespace stacktest {

// Rises by 10 per index: k = 0 gives 10, k = 2 gives 30.
double SegRho(int k) { return 10.0 * (k + 1); }

CCrossPow Segment(double freq, int k) {
  plottest::Model m{};
  m.zxy = plottest::Z45(SegRho(k), freq);
  // Four times the XY resistivity, with the sign turned.
  m.zyx = -plottest::Z45(4.0 * SegRho(k), freq);
  CCrossPow s = plottest::ModelStack(m);
  // Index 2 weighs 3, so heavier segments lean towards higher resistivity.
  s.Weight = k + 1.0;
  return s;
}

CMtStn MakeStackSite() {
  CMtStn site;
  site.m_siteName = "Stk";
  site.m_startTime = kStart;
  for (double f : {100.0, 50.0}) {
    // Each record holds segment 0 of its frequency.
    CMtFreq r(true, true, true, true, Segment(f, 0), f, 0.0, 1.0);
    site.m_freqs.push_back(r);
  }
  MtFileGroup g0;
  g0.local.m_path = "/data/site/g0.TS";
  g0.local.m_sampleRate = 6000;
  g0.local.m_nrec = 30;
  g0.local.m_startTime = kStart;
  g0.local.m_exDipole = 50.0;
  g0.local.m_eyDipole = 40.0;
  CFreqSegments a{100.0, {}};
  for (int k = 0; k < 3; ++k) a.m_segments.push_back(Segment(100.0, k));
  CFreqSegments b{50.0, {}};
  for (int k = 0; k < 2; ++k) b.m_segments.push_back(Segment(50.0, k));
  g0.segments = {a, b};
  MtFileGroup g1;
  g1.local.m_path = "/data/site/g1.TS";
  g1.local.m_sampleRate = 75;
  g1.local.m_nrec = 2;
  g1.local.m_startTime = kStart + 3600;
  CFreqSegments c{100.0, {}};
  for (int k = 0; k < 2; ++k) c.m_segments.push_back(Segment(100.0, k));
  g1.segments = {c};
  // Only a path is set here: no segments, rate or records.
  MtFileGroup g2;
  g2.local.m_path = "/data/site/g2.TS";
  site.m_fileGroups = {g0, g1, g2};
  return site;
}

}  // namespace stacktest
