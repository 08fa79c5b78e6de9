// The two noise-test pages: curves from the test records, titles with their
// averages in the colour of the limits, layout, ranges and the parallel
// page's click that leaves a frequency out of a pair's average.
#include "libprs/plot/ParNoisePlot.h"
#include "libprs/plot/ShortNoisePlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "libprs/common/TimeHelpers.h"
#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtStn.h"
#include "support/NoiseRecords.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"
#include "support/TestSupport.h"

namespace {

using noisetest::AccWithNoise;
using noisetest::ShortRecord;
using plottest::PointPixel;

constexpr DcRect kNoisePage{0, 0, 1500, 1000};
constexpr DcColor kRed{255, 0, 0};

// The colour of the text record that reads exactly text; the test fails
// when there is none.
DcColor TextColour(const RecordingDc& dc, const std::string& text) {
  const DcRecord* r = dc.FindText(text);
  EXPECT_NE(r, nullptr) << text;
  return r ? r->textColor : DcColor{1, 2, 3};
}

TEST(ShortNoisePlot, FillTakesTheStackedRecordsAndTheLimitLine) {
  zr7test::ScopedEnv tz("TZ", "UTC0");
  CMtStn test;
  test.m_boxSn = 31;
  test.m_eGain = 10;
  test.m_hGain = 2;
  test.m_startTime = MakeTime(2024, 2, 1, 8, 0);
  test.m_freqs = {ShortRecord(1000, {10, 20, 30, 40, 50}), ShortRecord(100, {1, 1, 1, 1, 1}, 0.0),
                  ShortRecord(10, {12, 22, 32, 42, 52})};
  CShortNoisePlot page;
  ASSERT_TRUE(page.Fill(test));
  EXPECT_EQ(page.m_title, "Short Circuit Noise Test - Box SN :31; E Gain: 10; H Gain: 2; 2024-02-01 08:00:00 UTC");
  EXPECT_EQ(page.m_limitText,
            "Average Noise Limit (nV/rtHz): Gain 1 < 80; Gain 2 < 50; Gain 5 < 25; Gain 10 < 15; Gain 20 < 10");
  for (size_t k = 0; k < 5; ++k) {
    ASSERT_EQ(page.m_frames[k].m_curves.size(), 1u);
    const PlotCurve& c = page.m_frames[k].m_curves[0];
    ASSERT_EQ(c.size(), 2u) << k;
    EXPECT_EQ(c[0].x, 1000.0);
    EXPECT_NEAR(c[0].y, 10.0 * (k + 1), 1e-9);
    EXPECT_EQ(c[1].x, 10.0);
    EXPECT_NEAR(c[1].y, 10.0 * (k + 1) + 2, 1e-9);
    EXPECT_NEAR(page.m_frames[k].m_dataMax, 10.0 * (k + 1) + 2, 1e-9);
  }
  EXPECT_EQ(page.m_frames[2].m_title, "Hx Short Circuit Noise");
  EXPECT_EQ(page.m_frames[2].m_yTitle, "Power Spectral Density(nV/rtHz)");

  CMtStn empty;
  empty.m_eGain = 1;
  EXPECT_FALSE(page.Fill(empty));
  EXPECT_EQ(page.m_eGain, 10);
  EXPECT_EQ(page.m_frames[0].m_curves[0].size(), 2u);
}

TEST(ShortNoisePlot, EachTitleFollowsOnlyItsOwnAverageAndGain) {
  struct Case {
    int32_t eGain, hGain;
    std::vector<double> nv;
    std::vector<std::string> notes;
    std::vector<bool> red;
  };
  const Case cases[] = {
      {10, 1, {14.2, 16.0, 20.0, 20.0, 20.0}, {"14.20", "16.00", "20.00", "20.00", "20.00"}, {false, true, false, false, false}},
      {1, 2, {79.9, 80.2, 60.0, 49.0, 49.9}, {"79.90", "80.20", "60.00", "49.00", "49.90"}, {false, true, true, false, false}},
      {4, 3, {1000, 1000, 1000, 1000, 1000}, {"1000", "1000", "1000", "1000", "1000"}, {false, false, false, false, false}},
  };
  const char* names[] = {"Ex", "Ey", "Hx", "Hy", "Hz"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eGain);
    CMtStn test;
    test.m_eGain = c.eGain;
    test.m_hGain = c.hGain;
    // The average is taken over the stacked records only.
    test.m_freqs = {ShortRecord(100, c.nv), ShortRecord(10, {9999, 9999, 9999, 9999, 9999}, 0.0)};
    CShortNoisePlot page;
    ASSERT_TRUE(page.Fill(test));
    page.SetRange(1, 100000, 10000, true);
    RecordingDc dc;
    page.Draw(dc, kNoisePage);
    for (size_t k = 0; k < 5; ++k) {
      const std::string title = std::string(names[k]) + " Short Circuit Noise (Avg=" + c.notes[k] + "nV/rtHz)";
      EXPECT_EQ(TextColour(dc, title), c.red[k] ? kRed : kDcBlack);
    }
  }
}

TEST(ShortNoisePlot, TitlesKeepTheirChannelNameInEveryWidth) {
  // Noisy channels: each graph's title carries a long average. In the
  // window widths of a laptop and a desktop the whole title stands in its
  // cell, never cut at either end.
  CMtStn test;
  test.m_eGain = 1;
  test.m_hGain = 1;
  test.m_freqs = {ShortRecord(100, {2014.6, 2014.6, 2014.6, 2014.6, 2014.6}),
                  ShortRecord(10, {2014.6, 2014.6, 2014.6, 2014.6, 2014.6})};
  CShortNoisePlot page;
  ASSERT_TRUE(page.Fill(test));
  page.SetRange(1, 100000, 10000, true);
  const char* names[] = {"Ex", "Ey", "Hx", "Hy", "Hz"};
  for (const DcRect& client : {DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1600, 1000}, DcRect{0, 0, 1920, 970}}) {
    SCOPED_TRACE(client.right);
    RecordingDc dc;
    page.Draw(dc, client);
    for (size_t k = 0; k < 5; ++k) {
      const DcRecord* title = dc.FindText(std::string(names[k]) + " Short Circuit Noise (Avg=2015nV/rtHz)");
      ASSERT_NE(title, nullptr) << names[k];
      const DcRect box = RecordingDc::TextBox(*title);
      const DcRect& cell = page.m_frames[k].m_rcCell;
      EXPECT_GE(box.left, cell.left) << names[k];
      EXPECT_LE(box.right, cell.right) << names[k];
      if ((title->format & DcFormat::NoClip) == 0) {
        EXPECT_GE(box.left, title->points[0].x) << names[k];
        EXPECT_LE(box.right, title->points[1].x) << names[k];
      }
    }
  }
}

TEST(ShortNoisePlot, BandsAndFiveCellsOfThePage) {
  CMtStn test;
  test.m_eGain = 1;
  test.m_freqs = {ShortRecord(100, {1, 2, 3, 4, 5}), ShortRecord(10, {1, 2, 3, 4, 5})};
  CShortNoisePlot page;
  ASSERT_TRUE(page.Fill(test));
  page.SetRange(100000, 1, 10000, true);
  RecordingDc dc;
  page.Draw(dc, kNoisePage);
  // Title band 0 .. 60; limit band 0.045 of the 940 pixels left: 958 .. 1000.
  const DcRecord* title = dc.FindText(page.m_title);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->points, (std::vector<DcPoint>{{0, 0}, {1500, 60}}));
  const DcRecord* limits = dc.FindText(page.m_limitText);
  ASSERT_NE(limits, nullptr);
  EXPECT_EQ(limits->points, (std::vector<DcPoint>{{0, 958}, {1500, 1000}}));
  // Three columns of 500 pixels, rows 60 .. 509 and 509 .. 958; the bottom
  // right cell stays empty.
  const DcRect cells[] = {{0, 60, 500, 509}, {500, 60, 1000, 509}, {1000, 60, 1500, 509},
                          {0, 509, 500, 958}, {500, 509, 1000, 958}};
  for (size_t k = 0; k < 5; ++k) {
    const DcRect& plot = page.m_frames[k].m_rcPlot;
    EXPECT_TRUE(plot.left >= cells[k].left && plot.right <= cells[k].right && plot.top >= cells[k].top &&
                plot.bottom <= cells[k].bottom)
        << k;
  }
  // Frequency falls to the right, over the decades of the test's 10 and
  // 100 Hz (both clear of the edges); the densities reach 1 .. 10000.
  const CPlotFrame& f = page.m_frames[0];
  EXPECT_TRUE(f.m_xReverse && f.m_xLog && f.m_yLog);
  EXPECT_EQ(f.m_xMin, 1.0);
  EXPECT_EQ(f.m_xMax, 1000.0);
  EXPECT_EQ(f.m_yMin, 1.0);
  EXPECT_EQ(f.m_yMax, 10000.0);
  page.SetRange(1, 100, 0.5, false);
  EXPECT_EQ(f.m_yMin, 0.5);
  EXPECT_EQ(f.m_yMax, 1.0);
  page.SetRange(0, 100, 10, false);  // a range that reaches 0 keeps the last one
  EXPECT_EQ(f.m_xMin, 1.0);
  EXPECT_EQ(f.m_xMax, 100.0);
}

// A parallel test with a 1000 m Ex dipole, so that the electric noise v
// (uV/m) shows as v x 1e6 nV/rtHz and the magnetic (nT) as v x 1000 pT/rtHz.
CParNoise ParTest(int pairs, const std::string& hz = "") {
  CParNoise t;
  t.m_boxSn = 8;
  t.m_eGain = 10;
  t.m_hGain = 2;
  t.m_exDipole = 1000.0;
  t.m_lat = 45.5;
  t.m_lon = -7.25;
  t.m_hzCoil = hz;
  const double ex[] = {40e-6, 60e-6, 50e-6};
  const double h[] = {0.01, 0.02, 0.03};
  for (int i = 0; i < 3; ++i) {
    std::vector<CParNoiseAcc> accs = {AccWithNoise(ex[i]), AccWithNoise(h[i]), AccWithNoise(2 * h[i])};
    accs.resize(static_cast<size_t>(pairs));
    t.m_freqMap[std::pow(10.0, i + 1)] = accs;  // 10, 100, 1000 Hz
  }
  return t;
}

TEST(ParNoisePlot, FillTakesEveryPairThatHoldsData) {
  zr7test::ScopedEnv tz("TZ", "UTC0");
  struct Case {
    int pairs;
    std::string hz;
    size_t curves[3];
  };
  const Case cases[] = {{1, "", {1, 0, 0}}, {2, "", {1, 1, 0}}, {3, "C3", {1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairs);
    std::vector<CParNoise> tests{ParTest(c.pairs, c.hz)};
    CParNoise& test = tests[0];
    test.m_freqMap[100.0][0] = CParNoiseAcc();   // never reached: no ExEy point
    test.m_freqMap[1000.0][0].m_enabled = false;  // left out by a click
    CParNoisePlot page;
    ASSERT_TRUE(page.Fill(tests, 0));
    EXPECT_EQ(page.m_testIndex, 0);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(page.m_frames[k].m_curves.size(), c.curves[k]) << k;
    const PlotCurve& e = page.m_frames[0].m_curves[0];
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].x, 10.0);
    EXPECT_NEAR(e[0].y, 40.0, 1e-9);
    EXPECT_TRUE(e[0].enabled);
    EXPECT_EQ(e[1].x, 1000.0);
    EXPECT_FALSE(e[1].enabled);
    if (c.pairs >= 2) {
      ASSERT_EQ(page.m_frames[1].m_curves[0].size(), 3u);  // the 100 Hz point stays here
      EXPECT_NEAR(page.m_frames[1].m_curves[0][1].y, 20.0, 1e-9);
    }
    if (c.pairs == 3) {
      EXPECT_EQ(page.m_frames[2].m_title, "HxHz Parallel Noise");
      EXPECT_NEAR(page.m_frames[2].m_curves[0][2].y, 60.0, 1e-9);
    }
  }
  std::vector<CParNoise> tests{ParTest(2)};
  CParNoise& test = tests[0];
  test.m_siteName = "Yard";
  test.m_startTime = MakeTime(2024, 5, 6, 7, 8);
  EXPECT_EQ(CParNoisePlot::MakeTitle(test),
            "Parallel Noise Test - Box SN :8; E Gain: 10; H Gain: 2; 2024-05-06 07:08:00 UTC (45.50000, -7.25000); "
            "Test ID: Yard");
  CParNoisePlot page;
  ASSERT_TRUE(page.Fill(tests, 0));
  EXPECT_EQ(page.m_limitText,
            "E Channels Noise @ Gain 10 < 50(nV/rtHz);  H(Qx500) Channels Noise @ Gain 2 < 0.03(pT/rtHz)");
  const std::vector<CParNoise> empty(2);
  EXPECT_FALSE(page.Fill(empty, 1));
  EXPECT_FALSE(page.Fill(tests, 1));
  EXPECT_EQ(page.m_testIndex, 0);
}

TEST(ParNoisePlot, LayoutWithAndWithoutTheHzCoil) {
  for (bool hz : {false, true}) {
    SCOPED_TRACE(hz);
    std::vector<CParNoise> tests{ParTest(hz ? 3 : 2, hz ? "C3" : "")};
    CParNoisePlot page;
    ASSERT_TRUE(page.Fill(tests, 0));
    page.SetRange(1, 100000, 0.0001, 10000, true);
    RecordingDc dc;
    page.Draw(dc, kNoisePage);
    // Graph area 60 .. 958 as on the short-circuit page: one row, or two.
    const int rowBottom = hz ? 509 : 958;
    const DcRect cells[] = {{0, 60, 750, rowBottom}, {750, 60, 1500, rowBottom}, {0, 509, 750, 958}};
    for (size_t k = 0; k < (hz ? 3u : 2u); ++k) {
      const DcRect& plot = page.m_frames[k].m_rcPlot;
      EXPECT_TRUE(plot.left >= cells[k].left && plot.right <= cells[k].right && plot.top >= cells[k].top &&
                  plot.bottom <= cells[k].bottom)
          << k;
    }
    const DcRecord* title = dc.FindText("HxHy Parallel Noise (Avg=20.00pT/rtHz)");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->textColor, kRed);
    // The frame titles are small without the Hz coil.
    EXPECT_EQ(title->font.height, page.m_frames[1].CreateFonts(dc, !hz).title.height);
    EXPECT_EQ(dc.FindText("HxHz Parallel Noise (Avg=40.00pT/rtHz)") != nullptr, hz);
  }
}

TEST(ParNoisePlot, ElectricTitleRedOnlyOverTheLimitOfItsGain) {
  struct Case {
    int32_t eGain;
    double nv;
    const char* note;
    bool red;
  };
  const Case cases[] = {{10, 49.9, "49.90", false}, {10, 50.1, "50.10", true}, {20, 50.1, "50.10", true},
                        {1, 50.1, "50.10", false},  {1, 90.1, "90.10", true},  {2, 500.0, "500.0", false},
                        {5, 500.0, "500.0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nv);
    std::vector<CParNoise> tests{ParTest(2)};
    CParNoise& test = tests[0];
    test.m_eGain = c.eGain;
    test.m_freqMap = {{100.0, {AccWithNoise(c.nv * 1e-6), AccWithNoise(1e-5)}}};
    CParNoisePlot page;
    ASSERT_TRUE(page.Fill(tests, 0));
    page.SetRange(1, 100000, 0.0001, 10000, true);
    RecordingDc dc;
    page.Draw(dc, kNoisePage);
    EXPECT_EQ(TextColour(dc, std::string("ExEy Parallel Noise (Avg=") + c.note + "nV/rtHz)"), c.red ? kRed : kDcBlack);
    EXPECT_EQ(TextColour(dc, "HxHy Parallel Noise (Avg=0.01000pT/rtHz)"), kDcBlack);
  }
}

TEST(ParNoisePlot, QuietCoilsShowTheirNoiseInNumbersThatSayIt) {
  // A quiet pair of coils: 20 and 30 fT/rtHz (2e-5 and 3e-5 pT/rtHz), far
  // under the limit. The title's average and every decade of the axis give
  // the value, not 0.
  std::vector<CParNoise> tests{ParTest(2)};
  CParNoise& test = tests[0];
  test.m_freqMap = {{100.0, {AccWithNoise(50e-6), AccWithNoise(2e-8)}},
                    {10.0, {AccWithNoise(50e-6), AccWithNoise(3e-8)}}};
  CParNoisePlot page;
  ASSERT_TRUE(page.Fill(tests, 0));
  page.SetRange(1, 100000, 0.0001, 10000, true);
  RecordingDc dc;
  page.Draw(dc, kNoisePage);
  EXPECT_EQ(TextColour(dc, "HxHy Parallel Noise (Avg=0.00002500pT/rtHz)"), kDcBlack);
  const CPlotFrame& hxhy = page.m_frames[1];
  // The decade the data fill, 1e-5 to 1e-4, not down to the range's 1e-4
  // from the top of 1e4.
  ASSERT_EQ(hxhy.GetYAxisMin(), 1e-5);
  ASSERT_EQ(hxhy.GetYAxisMax(), 1e-4);
  std::vector<std::string> labels;
  for (const plottest::TickText& t : plottest::TickTexts(dc.Records(), hxhy)) {
    if (t.side == 'l') labels.push_back(t.text);
  }
  ASSERT_GE(labels.size(), 2u);
  // The lowest labelled decade (1e-5, or 1e-4 where the bottom label would
  // meet an x label) says its value.
  EXPECT_TRUE(labels.front() == "1e-5" || labels.front() == "1e-4") << labels.front();
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "0"), 0);
  EXPECT_EQ(labels.back(), "1e-4");
  EXPECT_EQ(plottest::TickLabelFaults(dc.Records(), hxhy), "");
}

TEST(ParNoisePlot, AveragesOfAPageShareTheirPrecision) {
  // Noise of 1098.4 nV/rtHz on the electric pair and 1002.969 pT/rtHz on
  // the magnetic ones: both written to four significant digits.
  std::vector<CParNoise> tests{ParTest(3, "C3")};
  tests[0].m_freqMap = {{100.0, {AccWithNoise(1098.4e-6), AccWithNoise(1.002969), AccWithNoise(0.0312)}}};
  CParNoisePlot page;
  ASSERT_TRUE(page.Fill(tests, 0));
  page.SetRange(1, 100000, 0.0001, 10000, true);
  RecordingDc dc;
  page.Draw(dc, kNoisePage);
  EXPECT_NE(dc.FindText("ExEy Parallel Noise (Avg=1098nV/rtHz)"), nullptr);
  EXPECT_NE(dc.FindText("HxHy Parallel Noise (Avg=1003pT/rtHz)"), nullptr);
  EXPECT_NE(dc.FindText("HxHz Parallel Noise (Avg=31.20pT/rtHz)"), nullptr);
}

TEST(ParNoisePlot, LargeAveragesReadInFourDigits) {
  // A pair far above its limit (a coil unplugged): averages from 10^4 up
  // are written with four significant digits as an exponent, not with
  // every digit of the number; below 10^4 as before.
  struct Case {
    double e;  // noise of the electric pair
    const char* note;
  };
  const Case cases[] = {{1022.439232, "1.022e9"}, {0.0123456, "1.235e4"}, {0.0099994, "9999"},
                        {0.00999996, "1.000e4"}, {9.99999, "1.000e7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    std::vector<CParNoise> tests{ParTest(2)};
    tests[0].m_freqMap = {{100.0, {AccWithNoise(c.e)}}};
    CParNoisePlot page;
    ASSERT_TRUE(page.Fill(tests, 0));
    page.SetRange(1, 100000, 0.0001, 10000, true);
    RecordingDc dc;
    page.Draw(dc, kNoisePage);
    EXPECT_NE(dc.FindText(std::string("ExEy Parallel Noise (Avg=") + c.note + "nV/rtHz)"), nullptr);
  }
}

// The em height in pixels of a text record's font.
int Em(const DcRecord& r) {
  const DcTextMetrics m = RecordingDc::ModelMetrics(r.deviceFont.height);
  return m.height - m.internalLeading;
}

TEST(NoisePages, ThePageTitleHeadsTheGraphTitles) {
  // Both noise pages in the windows of a laptop and of a desktop: the
  // page's title is set no smaller than any graph's title, and stays
  // within the page.
  for (const DcRect& window : {DcRect{0, 0, 1280, 800}, DcRect{0, 0, 1920, 1080}}) {
    for (const bool parallel : {false, true}) {
      SCOPED_TRACE(testing::Message() << (parallel ? "parallel" : "short circuit") << " at " << window.right);
      RecordingDc dc;
      std::string pageTitle;
      std::vector<std::string> graphTitles;
      CShortNoisePlot shortPage;
      CParNoisePlot parPage;
      if (parallel) {
        std::vector<CParNoise> tests{ParTest(3, "C3")};
        ASSERT_TRUE(parPage.Fill(tests, 0));
        parPage.SetRange(1, 100000, 0.0001, 10000, true);
        parPage.Draw(dc, window);
        pageTitle = parPage.m_title;
        for (const CPlotFrame& f : parPage.m_frames) graphTitles.push_back(f.m_title);
      } else {
        CMtStn test;
        test.m_eGain = 1;
        test.m_freqs = {ShortRecord(100, {1, 2, 3, 4, 5}), ShortRecord(10, {1, 2, 3, 4, 5})};
        ASSERT_TRUE(shortPage.Fill(test));
        shortPage.SetRange(1, 100000, 10000, true);
        shortPage.Draw(dc, window);
        pageTitle = shortPage.m_title;
        for (const CPlotFrame& f : shortPage.m_frames) graphTitles.push_back(f.m_title);
      }
      const DcRecord* title = dc.FindText(pageTitle);
      ASSERT_NE(title, nullptr);
      const DcRect box = RecordingDc::TextBox(*title);
      EXPECT_GE(box.left, window.left);
      EXPECT_LE(box.right, window.right);
      int graphs = 0;
      for (const DcRecord& r : dc.Records()) {
        if (r.op != DcOp::DrawText || r.text == pageTitle) continue;
        for (const std::string& g : graphTitles) {
          if (r.text.rfind(g + " (Avg=", 0) != 0) continue;
          ++graphs;
          EXPECT_GE(Em(*title), Em(r)) << r.text;
        }
      }
      EXPECT_EQ(graphs, parallel ? 3 : 5);
    }
  }
}

TEST(ParNoisePlot, ClicksToggleThePointAndItsAccumulator) {
  std::vector<CParNoise> tests{ParTest(2)};
  CParNoise& test = tests[0];
  CParNoisePlot page;
  ASSERT_TRUE(page.Fill(tests, 0));
  page.SetRange(1, 100000, 0.0001, 10000, true);
  RecordingDc dc;
  page.Draw(dc, kNoisePage);
  const auto pointOf = [&](size_t frame, int i) { return PointPixel(page.m_frames[frame], 0, i); };
  // Every Hx-Hy point off: the note goes and the title is black.
  for (int i = 0; i < 3; ++i) page.OnLButtonDown(dc, pointOf(1, i), tests);
  for (const auto& [f, accs] : test.m_freqMap) {
    EXPECT_TRUE(accs[0].m_enabled) << f;
    EXPECT_FALSE(accs[1].m_enabled) << f;
  }
  ASSERT_TRUE(page.Fill(tests, 0));
  dc.Clear();
  page.Draw(dc, kNoisePage);
  EXPECT_EQ(TextColour(dc, "HxHy Parallel Noise"), kDcBlack);
  EXPECT_NE(dc.FindText("ExEy Parallel Noise (Avg=50.00nV/rtHz)"), nullptr);

  // A second click restores the point, and the average with it.
  page.OnLButtonDown(dc, pointOf(0, 0), tests);
  EXPECT_FALSE(test.m_freqMap[10.0][0].m_enabled);
  page.OnLButtonDown(dc, pointOf(0, 0), tests);
  EXPECT_TRUE(test.m_freqMap[10.0][0].m_enabled);
  // Outside the plot areas nothing changes.
  page.OnLButtonDown(dc, {5, 5}, tests);
  EXPECT_TRUE(test.m_freqMap[10.0][0].m_enabled);
  EXPECT_TRUE(page.m_frames[0].m_curves[0][0].enabled);
}

}  // namespace
