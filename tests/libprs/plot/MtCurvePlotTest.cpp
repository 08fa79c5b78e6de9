// Site curve page: fill from stored tensors and stacks with analytic values,
// legends, ranges, title, columns, and clicks that reach the right record.
#include "libprs/plot/MtCurvePlot.h"

#include "libprs/plot/DisplayRanges.h"
#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace {

using plottest::cd;
using plottest::StackFrom;
using plottest::TensorRecord;
using plottest::Z45;

// A site of stored tensors (no stacks): 1000 Hz (XY 100, YX 25 ohm.m), 100 Hz
// with nothing at all (gives no point, so point and record indices differ),
// 10 Hz (100, 25) and 1 Hz (100, 10); every phase 45 degrees, YX in the third
// quadrant.
CMtStn TensorSite() {
  CMtStn site;
  site.m_freqs.push_back(TensorRecord(1000, Z45(100, 1000), -Z45(25, 1000)));
  site.m_freqs.emplace_back(100.0);
  site.m_freqs.push_back(TensorRecord(10, Z45(100, 10), -Z45(25, 10)));
  site.m_freqs.push_back(TensorRecord(1, Z45(100, 1), -Z45(10, 1)));
  return site;
}

// Segments with E = Z H for Z = [[0, zxy], [zyx, 0]], the remote channels a
// copy of H, and one more segment of Ex noise n (no H).
CCrossPow ImpedanceStack(cd zxy, cd zyx, cd noise) {
  return plottest::ModelStack({.zxy = zxy, .zyx = zyx, .exNoise = noise});
}

constexpr DcRect kCurvePage{0, 0, 1600, 1000};

void FillAndDraw(CMtCurvePlot& page, const std::vector<CMtStn>& sites, RecordingDc& dc, int refType = 2,
                 bool ssView = false, double phaseMin = -180, int teTm = 0) {
  EXPECT_TRUE(page.Fill(sites, 0, "Site 1", ImpRefType{refType}, ssView, phaseMin >= -90, TeTmMode{teTm}));
  page.SetRange(1, 100000, 1, 1000, phaseMin, 90, 1, 10000, 0.0001, 10000, true);
  page.Draw(dc, kCurvePage);
}

DcPoint At(const CPlotFrame& f, double x, double y) {
  DcPoint pt;
  EXPECT_TRUE(f.WorldToScreen(x, y, pt));
  return pt;
}

TEST(MtCurvePlot, FillMakesOnePointPerRecordWithData) {
  std::vector<CMtStn> sites{TensorSite()};
  CMtStn& site = sites[0];
  site.m_freqs[3].m_bPhsX = false;
  CMtCurvePlot page;
  ASSERT_TRUE(page.Fill(sites, 0, "Site 1", ImpRefType{2}, false, false, TeTmMode{0}));
  EXPECT_EQ(page.m_siteIndex, 0);
  EXPECT_TRUE(page.m_noWeights);
  EXPECT_EQ(page.m_recordIndex, (std::vector<int>{0, 2, 3}));

  const auto& rho = page.m_frames[CMtCurvePlot::kRho].m_curves;
  const auto& phase = page.m_frames[CMtCurvePlot::kPhase].m_curves;
  ASSERT_EQ(rho.size(), 2u);
  ASSERT_EQ(rho[0].size(), 3u);
  const double rhoXY[] = {100, 100, 100};
  const double rhoYX[] = {25, 25, 10};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(rho[0][i].y, rhoXY[i], 1e-9);
    EXPECT_NEAR(rho[1][i].y, rhoYX[i], 1e-9);
    EXPECT_NEAR(phase[0][i].y, 45, 1e-9);
    EXPECT_NEAR(phase[1][i].y, -135, 1e-9);
  }
  EXPECT_FALSE(phase[0][2].enabled);
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kStrike].m_curves[0].size(), 3u);
  EXPECT_FALSE(page.m_frames[CMtCurvePlot::kStrike].m_curves[0][2].enabled);
  EXPECT_TRUE(page.m_frames[CMtCurvePlot::kCoherence].m_curves[0].empty());

  // Bostick: 100 ohm.m at 45 degrees and 1 Hz lies at sqrt(100 / (2 pi mu0))
  // = 3558.8 m with 100 ohm.m; the 1 Hz XY point is gone with its phase flag.
  const auto& bos = page.m_frames[CMtCurvePlot::kBostick].m_curves;
  ASSERT_EQ(bos[0].size(), 2u);
  ASSERT_EQ(bos[1].size(), 3u);
  EXPECT_NEAR(bos[1][2].x, std::sqrt(10 / 7.895683520871486e-6), 1e-6);
  EXPECT_NEAR(bos[0][1].x, std::sqrt(100 / (10 * 7.895683520871486e-6)), 1e-6);
  EXPECT_NEAR(bos[0][1].y, 100, 1e-9);

  const std::vector<CMtStn> empty(2);
  EXPECT_FALSE(page.Fill(empty, 1, "other", ImpRefType{2}, false, false, TeTmMode{0}));
  EXPECT_FALSE(page.Fill(sites, 1, "other", ImpRefType{2}, false, false, TeTmMode{0}));
  EXPECT_FALSE(page.Fill(sites, -1, "other", ImpRefType{2}, false, false, TeTmMode{0}));
  EXPECT_EQ(page.m_siteIndex, 0);
  EXPECT_EQ(page.m_title, "Site 1");
}

TEST(MtCurvePlot, StaticShiftViewAndFirstQuadrantPhase) {
  // The static-shift view scales each mode by its own factor, XY by 2 and YX
  // by 0.5, in the resistivity and in the Bostick frame (at 45 degrees the
  // Bostick resistivity is the apparent resistivity, at the depth of that).
  struct Case {
    bool ssView;
    bool firstQuadrant;
    double rhoXY, rhoYX, phaseYX;
  };
  const Case cases[] = {{false, false, 100, 25, -135}, {true, false, 200, 12.5, -135},
                        {false, true, 100, 25, 45}};
  const auto depth = [](double rho, double f) { return std::sqrt(rho / (f * 7.895683520871486e-6)); };
  for (const Case& c : cases) {
    std::vector<CMtStn> sites{TensorSite()};
    CMtStn& site = sites[0];
    site.m_staticShift[CMtStn::kSsXyFactor] = 2.0;
    site.m_staticShift[CMtStn::kSsYxFactor] = 0.5;
    CMtCurvePlot page;
    ASSERT_TRUE(page.Fill(sites, 0, "Site 1", ImpRefType{2}, c.ssView, c.firstQuadrant, TeTmMode{0}));
    EXPECT_NEAR(page.m_frames[CMtCurvePlot::kRho].m_curves[0][0].y, c.rhoXY, 1e-9);
    EXPECT_NEAR(page.m_frames[CMtCurvePlot::kRho].m_curves[1][0].y, c.rhoYX, 1e-9);
    EXPECT_NEAR(page.m_frames[CMtCurvePlot::kPhase].m_curves[1][0].y, c.phaseYX, 1e-9);
    const auto& bostick = page.m_frames[CMtCurvePlot::kBostick].m_curves;
    ASSERT_EQ(bostick.size(), 2u);
    ASSERT_FALSE(bostick[0].empty());
    ASSERT_FALSE(bostick[1].empty());
    EXPECT_NEAR(bostick[0][0].y, c.rhoXY, 1e-9 * c.rhoXY);
    EXPECT_NEAR(bostick[0][0].x, depth(c.rhoXY, 1000), 1e-9 * bostick[0][0].x);
    EXPECT_NEAR(bostick[1][0].y, c.rhoYX, 1e-9 * c.rhoYX);
    EXPECT_NEAR(bostick[1][0].x, depth(c.rhoYX, 1000), 1e-9 * bostick[1][0].x);
  }
}

TEST(MtCurvePlot, CorrectedCurvesSayTheyAreAndByWhichFactors) {
  // The title line of a site shown with its static-shift factors names
  // them; without the view, or with only XY results, it says no more than
  // is so.
  struct Case {
    bool ssView;
    int refType;
    const char* title;
  };
  const Case cases[] = {{false, 2, "Site 1"},
                        {true, 2, "Site 1   (Static shift corrected: XY 1.25, YX 0.80)"},
                        {true, 8, "Site 1   (Static shift corrected: XY 1.25)"}};
  for (const Case& c : cases) {
    for (const DcRect& window : {DcRect{0, 0, 1280, 800}, DcRect{0, 0, 1920, 1080}}) {
      SCOPED_TRACE(testing::Message() << c.title << " at " << window.right);
      std::vector<CMtStn> sites{TensorSite()};
      sites[0].m_staticShift[CMtStn::kSsXyFactor] = 1.25;
      sites[0].m_staticShift[CMtStn::kSsYxFactor] = 0.8;
      CMtCurvePlot page;
      ASSERT_TRUE(page.Fill(sites, 0, "Site 1", ImpRefType{c.refType}, c.ssView, false, TeTmMode{0}));
      page.SetRange(DisplayRanges{});
      RecordingDc dc;
      page.Draw(dc, window);
      const DcRecord* title = dc.FindText(c.title);
      ASSERT_NE(title, nullptr);
      const DcRect box = RecordingDc::TextBox(*title);
      EXPECT_GE(box.left, window.left);
      EXPECT_LE(box.right, window.right);
    }
  }
}

TEST(MtCurvePlot, LegendsByTeTmModeAndXyOnlySites) {
  struct Case {
    int mode;
    std::vector<std::string> rho, phase, bostick;
  };
  const Case cases[] = {
      {0, {"RhoXY", "RhoYX"}, {"PhsXY", "PhsYX"}, {"BosXY", "BosYX"}},
      {1, {"RhoXY(TM)", "RhoYX(TE)"}, {"PhsXY(TM)", "PhsYX(TE)"}, {"BosXY(TM)", "BosYX(TE)"}},
      {2, {"RhoXY(TE)", "RhoYX(TM)"}, {"PhsXY(TE)", "PhsYX(TM)"}, {"BosXY(TE)", "BosYX(TM)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<CMtStn> sites{TensorSite()};
    CMtCurvePlot page;
    ASSERT_TRUE(page.Fill(sites, 0, "Site 1", ImpRefType{2}, false, false, TeTmMode{c.mode}));
    EXPECT_EQ(page.m_frames[CMtCurvePlot::kRho].m_legends, c.rho);
    EXPECT_EQ(page.m_frames[CMtCurvePlot::kPhase].m_legends, c.phase);
    EXPECT_EQ(page.m_frames[CMtCurvePlot::kBostick].m_legends, c.bostick);
    EXPECT_EQ(page.m_frames[CMtCurvePlot::kCoherence].m_legends,
              (std::vector<std::string>{"MultCohXY", "MultCohYX", "CohExEy", "CohHxHy"}));
    EXPECT_EQ(page.m_frames[CMtCurvePlot::kStrike].m_rightAxis, (std::vector<bool>{false, true, true}));
  }

  // An XY-only site (every Zyx zero), once with a stack of Ex and Hy in
  // channels 0 and 1.
  std::vector<CMtStn> sites(1);
  CMtStn& site = sites[0];
  site.m_freqs.push_back(TensorRecord(100, Z45(100, 100), 0.0, 120.0));
  site.m_freqs.push_back(TensorRecord(10, Z45(100, 10), 0.0));
  site.m_freqs[1].m_crossPow = StackFrom({{cd(3, 0), cd(1, 0)}, {cd(0, 3), cd(0, 2)}});
  CMtCurvePlot page;
  ASSERT_TRUE(page.Fill(sites, 0, "Site 1", ImpRefType{8}, false, false, TeTmMode{1}));
  const size_t counts[] = {1, 1, 1, 1, 1, 2};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(page.m_frames[k].m_curves.size(), counts[k]);
    const std::vector<std::string> legends =
        k == CMtCurvePlot::kPsd ? std::vector<std::string>{"", ""} : std::vector<std::string>{};
    EXPECT_EQ(page.m_frames[k].m_legends, legends);
  }
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kStrike].m_title, "Strike");
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kCoherence].m_title, "ExHy Coherence");
  EXPECT_DOUBLE_EQ(page.m_frames[CMtCurvePlot::kStrike].m_curves[0][0].y, -60.0);
  ASSERT_EQ(page.m_frames[CMtCurvePlot::kPsd].m_curves[1].size(), 1u);
  // Hy amplitude sqrt((1 + 4) / 2) x 1000 pT/rtHz.
  EXPECT_NEAR(page.m_frames[CMtCurvePlot::kPsd].m_curves[1][0].y, std::sqrt(2.5) * 1000, 1e-9);
}

TEST(MtCurvePlot, MultipleCoherenceOfSyntheticStacks) {
  // E = Z H exactly gives 1; Ex noise of power n^2 beside |zxy|^2 of signal
  // gives sqrt(|zxy|^2 / (|zxy|^2 + n^2)) for Ex, Ey stays 1.
  const cd zxy(3, 4);
  EXPECT_NEAR(CalcMultipleCoherence(ImpedanceStack(zxy, cd(-2, 1), 0.0), 0), 1.0, 1e-12);
  const CCrossPow noisy = ImpedanceStack(zxy, cd(-2, 1), cd(0, 5));
  EXPECT_NEAR(CalcMultipleCoherence(noisy, 0), std::sqrt(25.0 / 50.0), 1e-12);
  EXPECT_NEAR(CalcMultipleCoherence(noisy, 1), 1.0, 1e-12);
  EXPECT_EQ(CalcMultipleCoherence(CCrossPow(), 0), 0.0);  // no power at all
}

// The page's multiple coherence is that of a least-squares fit of E on Hx
// and Hy, also where Hx and Hy are linked (here by a complex factor, so
// that every cross term and its conjugate count: with uncorrelated H a
// formula that drops a conjugate reads the same).
TEST(MtCurvePlot, MultipleCoherenceIsThatOfALeastSquaresFit) {
  std::mt19937 rng(7);
  std::normal_distribution<double> gauss(0.0, 1.0);
  const auto noise = [&](double size) { return size * cd(gauss(rng), gauss(rng)); };
  const cd coupling(0.3, 0.8);
  const cd zxx(0.5, -0.2), zxy(30, 28), zyx(-9, -8), zyy(0.3, 0.4);
  std::vector<std::vector<cd>> spectra(4);
  for (int t = 0; t < 60; ++t) {
    const cd hx = noise(1.0);
    const cd hy = coupling * hx + noise(0.4);
    spectra[ChannelSlot::Hx].push_back(hx);
    spectra[ChannelSlot::Hy].push_back(hy);
    spectra[ChannelSlot::Ex].push_back(zxx * hx + zxy * hy + noise(2.0));
    spectra[ChannelSlot::Ey].push_back(zyx * hx + zyy * hy + noise(1.5));
  }
  CCrossPow stack;
  std::vector<CCrossPow> segments;
  ASSERT_TRUE(CalcSegCrossPow(stack, segments, spectra, 0, 1));
  // The fit from the windows themselves: the 2 x 2 normal equations, then
  // the power left over.
  const auto fitted = [&](int e) {
    cd a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0;
    double power = 0;
    for (size_t t = 0; t < spectra[0].size(); ++t) {
      const cd x = spectra[ChannelSlot::Hx][t], y = spectra[ChannelSlot::Hy][t], v = spectra[e][t];
      a11 += std::norm(x);
      a12 += std::conj(x) * y;
      a22 += std::norm(y);
      b1 += std::conj(x) * v;
      b2 += std::conj(y) * v;
      power += std::norm(v);
    }
    const cd det = a11 * a22 - a12 * std::conj(a12);
    const cd p = (b1 * a22 - a12 * b2) / det;
    const cd q = (a11 * b2 - std::conj(a12) * b1) / det;
    double left = 0;
    for (size_t t = 0; t < spectra[0].size(); ++t) {
      left += std::norm(spectra[e][t] - p * spectra[ChannelSlot::Hx][t] - q * spectra[ChannelSlot::Hy][t]);
    }
    return std::sqrt(1.0 - left / power);
  };
  // The H channels are far from independent.
  ASSERT_GT(stack.Coherency(ChannelSlot::Hx, ChannelSlot::Hy), 0.8);

  std::vector<CMtStn> sites{TensorSite()};
  sites[0].m_freqs[2].m_crossPow = stack;
  CMtCurvePlot page;
  RecordingDc dc;
  FillAndDraw(page, sites, dc);
  const auto& coh = page.m_frames[CMtCurvePlot::kCoherence].m_curves;
  ASSERT_EQ(coh.size(), 4u);
  ASSERT_EQ(coh[0].size(), 1u);
  ASSERT_EQ(coh[1].size(), 1u);
  const double xy = fitted(ChannelSlot::Ex), yx = fitted(ChannelSlot::Ey);
  ASSERT_GT(xy, 0.9);
  ASSERT_LT(xy, 0.999);
  EXPECT_NEAR(coh[0][0].y, xy, 1e-9);
  EXPECT_NEAR(coh[1][0].y, yx, 1e-9);
}

TEST(MtCurvePlot, StackRecordsFillCoherenceAndPowerInThreeColumns) {
  std::vector<CMtStn> sites{TensorSite()};
  CMtStn& site = sites[0];
  site.m_exDipole = 50;
  site.m_eyDipole = 100;
  site.m_freqs[2].m_crossPow = ImpedanceStack(Z45(100, 10), -Z45(25, 10), cd(0, 0));
  CMtCurvePlot page;
  RecordingDc dc;
  FillAndDraw(page, sites, dc);
  EXPECT_FALSE(page.m_noWeights);
  const auto& coh = page.m_frames[CMtCurvePlot::kCoherence].m_curves;
  ASSERT_EQ(coh.size(), 4u);
  ASSERT_EQ(coh[0].size(), 1u);
  EXPECT_EQ(coh[0][0].x, 10);
  EXPECT_NEAR(coh[0][0].y, 1.0, 1e-9);
  // Power of the stack: |E|^2 / 3 per segment mean, H 1/3 each. The stack
  // holds the fields (uV/m, nT): the dipole length takes no further part.
  const double ex = std::abs(Z45(100, 10)) / std::sqrt(3.0);
  const auto& psd = page.m_frames[CMtCurvePlot::kPsd].m_curves;
  EXPECT_NEAR(psd[0][0].y, ex * 1000, 1e-6);
  EXPECT_NEAR(psd[2][0].y, std::sqrt(1.0 / 3.0) * 1000, 1e-9);
  EXPECT_LE(page.m_frames[CMtCurvePlot::kCoherence].m_rcPlot.right, kCurvePage.right);
  EXPECT_GE(page.m_frames[CMtCurvePlot::kCoherence].m_rcPlot.left, 2 * kCurvePage.right / 3);

  // Without any stack the page has two columns; the third lies right of the page.
  const std::vector<CMtStn> plain{TensorSite()};
  FillAndDraw(page, plain, dc);
  EXPECT_TRUE(page.m_noWeights);
  EXPECT_GE(page.m_frames[CMtCurvePlot::kCoherence].m_rcPlot.left, kCurvePage.right);
  EXPECT_GE(page.m_frames[CMtCurvePlot::kPsd].m_rcPlot.left, kCurvePage.right);
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kPhase].m_rcPlot.right, 1600 - 120);
}

TEST(MtCurvePlot, RangesOfTheSixFrames) {
  struct Case {
    double phaseMin, phaseMax;
    double yMin, yMax;
    int divs;
  };
  const Case cases[] = {{-180, 90, -180, 90, 6}, {0, 90, 0, 90, 6}, {-100, 90, -180, 90, 6}};
  for (const Case& c : cases) {
    CMtCurvePlot page;
    page.SetRange(1, 100000, 1, 1000, c.phaseMin, c.phaseMax, 1, 10000, 0.0001, 10000, true);
    const CPlotFrame& phase = page.m_frames[CMtCurvePlot::kPhase];
    EXPECT_EQ(phase.m_yMin, c.yMin);
    EXPECT_EQ(phase.m_yMax, c.yMax);
    EXPECT_EQ(phase.m_yDivs, c.divs);
    EXPECT_TRUE(phase.m_xReverse);
  }
  CMtCurvePlot page;
  page.SetRange(1, 100000, 1, 1000, -180, 90, 1, 10000, 0.0001, 10000, true);
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kRho].m_yDivs, 3);
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kBostick].m_xDivs, 4);
  EXPECT_FALSE(page.m_frames[CMtCurvePlot::kBostick].m_xReverse);
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kCoherence].m_yDivs, 5);
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kStrike].m_yDivs, 8);
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kStrike].m_y2Max, 1);
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kPsd].m_yDivs, 8);
  // A resistivity range from 0 keeps the previous ranges of both log frames.
  page.SetRange(1, 100000, 0, 1000, -180, 90, 1, 10000, 0.0001, 10000, true);
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kRho].m_yMin, 1);
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kBostick].m_yMin, 1);
}

TEST(MtCurvePlot, FrequencyAxesSpanTheDecadesOfTheSiteAndEdgePointsStayWhole) {
  // The site's 1000 to 1 Hz: with the auto-range flag the five frequency
  // axes all run from 10000 to 0.1 Hz, so that no point stands on an edge;
  // the depth axis is not one of them.
  std::vector<CMtStn> sites{TensorSite()};
  CMtCurvePlot page;
  RecordingDc dc;
  FillAndDraw(page, sites, dc);
  for (int k : {CMtCurvePlot::kRho, CMtCurvePlot::kPhase, CMtCurvePlot::kCoherence, CMtCurvePlot::kStrike,
                CMtCurvePlot::kPsd}) {
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(page.m_frames[k].m_xMin, 0.1);
    EXPECT_DOUBLE_EQ(page.m_frames[k].m_xMax, 10000);
    EXPECT_EQ(page.m_frames[k].m_xDivs, 5);
  }
  EXPECT_FALSE(page.m_frames[CMtCurvePlot::kBostick].m_xReverse);

  // A fixed range of 1 to 100000 Hz puts the 1 Hz points on the right edge:
  // they are drawn whole, as symbols, not as marks, and a click on their
  // outer half reaches them.
  page.SetRange(1, 100000, 1, 1000, -180, 90, 1, 10000, 0.0001, 10000, false);
  dc.Clear();
  page.Draw(dc, kCurvePage);
  const CPlotFrame& rho = page.m_frames[CMtCurvePlot::kRho];
  EXPECT_EQ(rho.m_xMax, 100000);
  const DcPoint edge = At(rho, 1, 100);
  ASSERT_EQ(edge.x, rho.m_rcPlot.right);
  const int h = rho.m_symbolSize / 2;
  const auto square = std::find_if(dc.Records().begin(), dc.Records().end(), [&](const DcRecord& r) {
    return r.op == DcOp::Rectangle && r.points == std::vector<DcPoint>{{edge.x - h, edge.y - h}, {edge.x + h, edge.y + h}};
  });
  EXPECT_NE(square, dc.Records().end());
  EXPECT_TRUE(plottest::EdgeMarks(dc.Records(), rho).empty());
  page.OnLButtonDown(dc, {edge.x + h - 1, edge.y}, sites);
  EXPECT_FALSE(sites[0].m_freqs[3].m_bRhoX);
}

TEST(MtCurvePlot, TitleLineOfEnabledAndDisabledSites) {
  for (bool enabled : {true, false}) {
    std::vector<CMtStn> sites{TensorSite()};
    CMtStn& site = sites[0];
    site.m_enabled = enabled;
    CMtCurvePlot page;
    RecordingDc dc;
    FillAndDraw(page, sites, dc);
    const DcRecord* title = dc.FindText(enabled ? "Site 1" : "Site 1 (Disabled)");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textColor, enabled ? kDcBlack : DcColor(255, 0, 0));
    EXPECT_EQ(title->points[1].y, 60);  // the top 6 % of the page
    EXPECT_EQ(dc.GetTextColor(), kDcBlack);
  }
}

TEST(MtCurvePlot, ZeroResistivityOnTheLogAxisLeavesTheOtherPointsDrawn) {
  std::vector<CMtStn> sites{TensorSite()};
  CMtStn& site = sites[0];
  site.m_freqs[0].m_tensor.Zxy = 0.0;  // XY resistivity 0 at 1000 Hz
  CMtCurvePlot page;
  RecordingDc dc;
  FillAndDraw(page, sites, dc);
  const CPlotFrame& rho = page.m_frames[CMtCurvePlot::kRho];
  EXPECT_EQ(rho.GetYAxisMin(), 1);
  // The XY squares filled, the YX circles outlined.
  int red = 0, blue = 0;
  for (const DcRecord& r : dc.Records()) {
    if (r.op == DcOp::Line || !rho.m_rcPlot.Contains(r.points[0])) continue;
    red += r.brush == DcBrush::Solid(g_plotColours[0]) ? 1 : 0;
    blue += r.op == DcOp::Ellipse && r.pen.color == g_plotColours[1] && r.brush == DcBrush::Hollow() ? 1 : 0;
  }
  EXPECT_EQ(red, 2);
  EXPECT_EQ(blue, 3);
}

TEST(MtCurvePlot, ClicksWriteTheFlagsOfTheRecordBehindThePoint) {
  std::vector<CMtStn> sites{TensorSite()};
  CMtStn& site = sites[0];
  CMtCurvePlot page;
  RecordingDc dc;
  FillAndDraw(page, sites, dc);
  const CPlotFrame& rho = page.m_frames[CMtCurvePlot::kRho];
  const CPlotFrame& phase = page.m_frames[CMtCurvePlot::kPhase];

  // Point 1 of the YX curve was made from record 2 (record 1 has no data).
  page.OnLButtonDown(dc, At(rho, 10, 25), sites);
  EXPECT_FALSE(site.m_freqs[2].m_bRhoY);
  EXPECT_TRUE(site.m_freqs[1].m_bRhoY);
  EXPECT_TRUE(site.m_freqs[2].m_bRhoX);
  EXPECT_FALSE(rho.m_curves[1][1].enabled);
  ASSERT_FALSE(dc.Records().empty());
  EXPECT_EQ(dc.Records().back().pen.color, g_disabledColour);
  EXPECT_EQ(dc.Records().back().brush, DcBrush::Hollow());

  // A single click switches the clicked phase only; the double click that
  // follows it on the same spot switches the other curve of that frequency.
  const DcPoint p = At(phase, 1, 45);
  page.OnLButtonDown(dc, p, sites);
  EXPECT_FALSE(site.m_freqs[3].m_bPhsX);
  EXPECT_TRUE(site.m_freqs[3].m_bPhsY);
  page.OnLButtonDblClk(dc, p, sites);
  EXPECT_FALSE(site.m_freqs[3].m_bPhsX);
  EXPECT_FALSE(site.m_freqs[3].m_bPhsY);
  EXPECT_TRUE(site.m_freqs[3].m_bRhoX);

  // Clicks outside both frames change nothing.
  const CMtStn before = site;
  page.OnLButtonDown(dc, {kCurvePage.right - 5, kCurvePage.bottom - 5}, sites);
  page.OnRButtonDown(dc, {5, 5}, sites);
  EXPECT_EQ(page.TogglePointAt(dc, {5, 5}), 0.0);
  for (size_t k = 0; k < site.m_freqs.size(); ++k) {
    EXPECT_EQ(site.m_freqs[k].m_bRhoY, before.m_freqs[k].m_bRhoY);
    EXPECT_EQ(site.m_freqs[k].m_angle, before.m_freqs[k].m_angle);
  }

  // The stack-editing entry: two calls leave the point as it was and give its frequency.
  EXPECT_EQ(page.TogglePointAt(dc, At(rho, 1000, 100)), 1000);
  EXPECT_EQ(page.TogglePointAt(dc, At(rho, 1000, 100)), 1000);
  EXPECT_TRUE(rho.m_curves[0][0].enabled);
}

TEST(MtCurvePlot, RightClickTurnsOneFrequencyByNinetyDegrees) {
  struct Case {
    double angle;
    double after;
  };
  const Case cases[] = {{0, 90}, {90, 0}, {120, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    std::vector<CMtStn> sites{TensorSite()};
    CMtStn& site = sites[0];
    site.m_freqs[2].m_angle = c.angle;
    site.m_freqs[2].m_segments.assign(2, ImpedanceStack(cd(1, 0), cd(0, 1), 0.0));
    CCrossPow turned = site.m_freqs[2].m_segments[0];
    turned.RotateToAngle(c.angle);
    CMtCurvePlot page;
    RecordingDc dc;
    FillAndDraw(page, sites, dc);
    page.OnRButtonDown(dc, At(page.m_frames[CMtCurvePlot::kRho], 10, 100), sites);
    EXPECT_NEAR(site.m_freqs[2].m_angle, c.after, 1e-9);
    // The quarter turn exchanges the XY and YX results of that record alone.
    EXPECT_NEAR(site.m_freqs[2].CalcRhoXy(nullptr, ImpRefType{2}, 1.0), 25, 1e-9);
    EXPECT_NEAR(site.m_freqs[2].CalcRhoYx(nullptr, ImpRefType{2}, 1.0), 100, 1e-9);
    EXPECT_NEAR(site.m_freqs[0].CalcRhoXy(nullptr, ImpRefType{2}, 1.0), 100, 1e-9);
    EXPECT_EQ(site.m_freqs[2].m_segments[1].Matrix, turned.Matrix);
    const auto& rho = page.m_frames[CMtCurvePlot::kRho].m_curves;
    EXPECT_NEAR(rho[0][1].y, 25, 1e-9);
    EXPECT_NEAR(rho[1][1].y, 100, 1e-9);
    EXPECT_TRUE(site.m_freqs[2].m_bRhoX);  // the click's toggle stays in the page
  }
}

}  // namespace
