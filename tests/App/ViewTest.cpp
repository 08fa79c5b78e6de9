// The view without widgets: drawing by display mode with the status hint,
// keys, edit clicks that reach the record behind the point (site curves,
// tipper curves, multi-site screens), the enable toggle, the section modes'
// checks, playback, the rubber rectangle, the section clicks, the site map
// with its clicks and profile drag, and the static-shift page.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProView.h"
#include "ViewTestKit.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/ImgPrm.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/ParNoisePlot.h"
#include "libprs/plot/PolarPlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TipperPlot.h"
#include "libprs/plot/TsPlot.h"
#include "platform/archive/Archive.h"
#include "support/DocTestKit.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"
#include "support/SynthSite.h"

namespace {

// A site of four stored tensors at 100, 50, 25 and 12.5 Hz whose second
// record holds nothing: it gives no point, so from the third record on the
// point index is one below the record index.
CMtStn SiteWithAGap(const std::string& name = "A") {
  CMtStn site = MakeSite(name, 45.5, 7.25, 4);
  site.m_freqs[1].m_tensor = CImpTensor();
  return site;
}

using plottest::PointPixel;

TEST(View, SiteCurvesShowTheCurrentSiteAndTheStackHint) {
  struct Case {
    const char* name;
    double setFreq;     // > 0: the site keeps a segment set at this frequency
    int segments;       // segments in that set
    double loadedFreq;  // > 0: the stack page was loaded for the site at this frequency
    const char* hint;
  } cases[] = {
      {"plain", 0.0, 0, 0.0, ""},
      {"segments", 50.0, 2, 0.0, "Ctrl+Click Stk"},
      // Stack editing cannot start: no segment, or none at a shown frequency.
      {"an empty set", 50.0, 0, 0.0, ""},
      {"a set beside the records", 60.0, 2, 0.0, ""},
      // Back from the stack page: the site can be stack-edited again.
      {"loaded 3.5 Hz", 50.0, 2, 3.5, "Ctrl+Click Stk"},
      {"loaded 100 Hz", 50.0, 2, 100.0, "Ctrl+Click Stk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 3), MakeSite("B", 45.6, 7.3, 3)});
    if (c.setFreq > 0.0) {
      CFreqSegments set{c.setFreq, {}};
      set.m_segments.resize(static_cast<size_t>(c.segments));
      f.doc.Work().EditSite(0).m_fileGroups.emplace_back();
      f.doc.Work().EditSite(0).m_fileGroups[0].segments.push_back(set);
    }
    if (c.loadedFreq > 0.0) {
      f.doc.m_stackPlot.m_siteIndex = 0;
      f.doc.m_stackPlot.m_freq = c.loadedFreq;
      f.doc.m_stackPlot.m_savedSegs.emplace_back();
    }
    f.doc.Work().SelectStn(2);  // one past the end: the first site is shown
    f.doc.UpdateAllViews();  // as after a command
    f.host.Draw();
    EXPECT_EQ(f.doc.CurStn(), 0);
    EXPECT_NE(f.host.page.FindText(f.doc.Sites()[0].GetTitle(0, false)), nullptr);
    EXPECT_EQ(f.doc.m_statusHint, c.hint);
  }
}

TEST(View, ASiteWithoutResultsDrawsNothing) {
  ViewFixture f;
  f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 3), MakeSite("B", 45.6, 7.3, 0)});
  f.host.Draw();
  EXPECT_FALSE(f.host.page.Records().empty());
  f.doc.Work().SelectStn(1);  // the page still holds site A's curves
  f.host.Draw();
  EXPECT_TRUE(f.host.page.Records().empty());
}

TEST(View, KeysStepSitesTestsModesAndTheMap) {
  struct Case {
    const char* name;
    int mode;
    int current;  // CurStn(), or the noise test's index in modes 11 and 12
    int key;
    int wantMode;
    int wantCurrent;
    bool repaint;
  } cases[] = {
      {"next site", 0, 1, Vk::Return, 0, 2, true},
      {"no next after the last", 0, 2, Vk::Return, 0, 2, true},
      {"previous site", 2, 2, Vk::Back, 2, 1, true},
      {"no previous before the first", 1, 0, Vk::Back, 1, 0, true},
      {"out of range becomes the first", 3, 7, Vk::Back, 3, 0, true},
      {"Escape to the map", 0, 1, Vk::Escape, 9, 1, true},
      {"Home to the map", 3, 1, Vk::Home, 9, 1, true},
      {"other keys do nothing", 0, 1, Vk::Left, 0, 1, false},
      {"map Escape to the curves", 9, 1, Vk::Escape, 0, 1, true},
      {"next parallel test", 11, 0, Vk::Return, 11, 1, true},
      {"no next after the last test", 11, 1, Vk::Return, 11, 1, true},
      {"no short-circuit tests", 12, 0, Vk::Return, 12, 0, false},
      // A section quantity that can be drawn leaves for the site map as soon
      // as the document is normalised after the key; a TE/TM quantity of
      // sites without a TE/TM mode stays.
      {"next section quantity", 15, 0, Vk::Return, 9, 0, true},
      {"last section quantity", 24, 0, Vk::Return, 24, 0, true},
      {"first section quantity", 13, 0, Vk::Back, 9, 0, true},
      {"last blank mode", 1014, 0, Vk::Return, 1014, 0, true},
      {"previous blank mode", 1003, 0, Vk::Back, 1002, 0, true},
      {"a mode without keys", 25, 0, Vk::Return, 25, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 1), MakeSite("B", 45.6, 7.25, 1),
                       MakeSite("C", 45.7, 7.25, 1)});
    f.doc.Work().SetParTests({MakeParTest("P"), MakeParTest("Q")});
    f.doc.m_nDisplayMode = DisplayMode{c.mode};
    if (c.mode == 11) {
      f.doc.Work().SelectPar(c.current);
    } else if (c.mode == 12) {
      f.doc.Work().SelectShort(c.current);
    } else {
      f.doc.Work().SelectStn(c.current);
    }
    f.view.OnKeyDown(c.key);
    EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), c.wantMode);
    EXPECT_EQ(c.mode == 11 ? f.doc.CurPar() : c.mode == 12 ? f.doc.CurShort() : f.doc.CurStn(),
              c.wantCurrent);
    EXPECT_EQ(f.host.invalidations > 0, c.repaint);
    EXPECT_TRUE(f.ui.messages.empty());
  }
}

TEST(View, MapZoomAndPanStopNearTheirLimits) {
  ViewFixture f;
  f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 1)});
  f.doc.m_nDisplayMode = DisplayMode{9};
  CSiteMapPlot& map = f.doc.m_siteMap;
  // After eight steps of 0.1 the zoom is 0.20000000000000015, still above
  // 0.2: the ninth step is taken and the tenth is not.
  for (int i = 0; i < 10; ++i) f.view.OnChar('+');
  EXPECT_EQ(map.m_zoom, 0.10000000000000014);
  for (int i = 0; i < 12; ++i) f.view.OnKeyDown(Vk::Left);
  EXPECT_EQ(map.m_panEast, 1.0999999999999999);
  f.view.OnKeyDown(Vk::Down);
  f.view.OnKeyDown(Vk::Up);
  f.view.OnKeyDown(Vk::Up);
  EXPECT_NEAR(map.m_panNorth, -0.1, 1e-12);
  f.view.OnKeyDown(Vk::Home);
  EXPECT_EQ(map.m_zoom, 1.0);
  EXPECT_EQ(map.m_panEast, 0.0);
  EXPECT_EQ(map.m_panNorth, 0.0);
  // Forty-one steps up from 1.0 end just below 5.0, so one more is taken.
  for (int i = 0; i < 50; ++i) f.view.OnChar('-');
  EXPECT_EQ(map.m_zoom, 5.0999999999999988);
  // Characters other than the zoom keys repaint and change nothing.
  const int before = f.host.invalidations;
  f.view.OnChar('x');
  EXPECT_EQ(f.host.invalidations, before + 1);
  EXPECT_EQ(map.m_zoom, 5.0999999999999988);
}

TEST(View, EditClicksReachTheRecordBehindThePoint) {
  ViewFixture f;
  f.doc.Work().SetSites({SiteWithAGap()});
  f.host.Draw();
  const CPlotFrame& rho = f.doc.m_curvePlot.m_frames[CMtCurvePlot::kRho];
  const CMtFreq& third = f.doc.Sites()[0].m_freqs[2];  // point 1 of each curve

  // Without the edit flag a click changes nothing.
  f.view.OnLButtonDown(0, PointPixel(rho, 0, 1));
  EXPECT_TRUE(third.m_bRhoX);
  EXPECT_FALSE(f.doc.IsModified());

  f.view.OnMouseEdit();
  EXPECT_TRUE(f.doc.m_bMouseEdit);
  f.view.OnLButtonDown(0, PointPixel(rho, 0, 1));
  EXPECT_FALSE(third.m_bRhoX);
  EXPECT_TRUE(f.doc.Sites()[0].m_freqs[1].m_bRhoX);
  EXPECT_TRUE(f.doc.IsModified());

  // Button down, then the double click: both points of the frequency switch.
  const CMtFreq& fourth = f.doc.Sites()[0].m_freqs[3];
  f.view.OnLButtonDown(0, PointPixel(rho, 1, 2));
  f.view.OnLButtonDblClk(0, PointPixel(rho, 1, 2));
  EXPECT_FALSE(fourth.m_bRhoY);
  EXPECT_FALSE(fourth.m_bRhoX);
  EXPECT_FALSE(third.m_bRhoX);

  // A right click turns the frequency by 90 degrees, a second one back.
  f.doc.SetModifiedFlag(false);
  f.view.OnRButtonDown(0, PointPixel(rho, 0, 1));
  EXPECT_DOUBLE_EQ(third.m_angle, 90.0);
  EXPECT_TRUE(f.doc.IsModified());
  f.view.OnRButtonDown(0, PointPixel(rho, 0, 1));
  EXPECT_DOUBLE_EQ(third.m_angle, 0.0);

  // A click where no point lies leaves the document unchanged.
  f.doc.SetModifiedFlag(false);
  f.view.OnLButtonDown(0, {1, 1});
  EXPECT_FALSE(f.doc.IsModified());
}

TEST(View, ClicksMeetThePageOfTheSitesAsTheyAreNow) {
  ViewFixture f;
  f.doc.Work().SetSites({SiteWithAGap("A")});
  f.doc.m_bMouseEdit = true;
  f.host.Draw();
  const DcPoint pixel = PointPixel(f.doc.m_curvePlot.m_frames[CMtCurvePlot::kRho], 0, 1);
  // The site list is replaced and the window told, but not painted yet: the
  // page's site is gone.
  f.doc.Work().SetSites({SiteWithAGap("B"), SiteWithAGap("C")});
  f.doc.UpdateAllViews();
  f.view.Invalidate();
  f.view.OnLButtonDown(0, pixel);
  EXPECT_FALSE(f.doc.Sites()[0].m_freqs[2].m_bRhoX);
  EXPECT_EQ(f.doc.m_curvePlot.m_siteIndex, 0);
}

TEST(View, ToggleEnableSwitchesTheShownSite) {
  ViewFixture f;
  f.view.OnToggleEnable();  // no site: only the page's copy
  EXPECT_FALSE(f.doc.m_curvePlot.m_siteEnabled);
  f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 2)});
  f.host.Draw();
  EXPECT_TRUE(f.doc.m_curvePlot.m_siteEnabled);

  f.view.OnToggleEnable();
  EXPECT_FALSE(f.doc.Sites()[0].m_enabled);
  EXPECT_TRUE(f.doc.IsModified());
  f.host.UpdateBuffer();
  const DcRecord* title = f.host.page.FindText(f.doc.Sites()[0].GetTitle(0, false) + " (Disabled)");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->textColor, DcColor(255, 0, 0));
  f.view.OnToggleEnable();
  EXPECT_TRUE(f.doc.Sites()[0].m_enabled);

  // The impedance polars switch the site they show; the tipper polars nothing.
  f.doc.m_nDisplayMode = DisplayMode{1};
  f.view.Invalidate();
  f.view.OnToggleEnable();
  EXPECT_FALSE(f.doc.m_polarPlot.m_siteEnabled);
  EXPECT_FALSE(f.doc.Sites()[0].m_enabled);
  f.host.UpdateBuffer();
  EXPECT_NE(f.host.page.FindText("Impedance Polars:  " + f.doc.Sites()[0].GetTitle(0, false) + " (Disabled)"),
            nullptr);
  f.doc.m_nDisplayMode = DisplayMode{3};
  f.view.Invalidate();
  f.view.OnToggleEnable();
  EXPECT_FALSE(f.doc.Sites()[0].m_enabled);
  EXPECT_FALSE(f.doc.m_polarPlot.m_siteEnabled);
}

// A site whose records carry stacks of a known tipper, with an impedance
// reference other than the tipper's: 100 Hz, 50 Hz with its tipper switched
// off, 25 Hz without a stack.
CMtStn SiteWithStacks(const std::string& name) {
  CMtStn site = MakeSite(name, 45.5, 7.25, 3);
  site.m_impRefType = ImpRefType{1};
  site.m_tipRefType = ImpRefType{2};
  for (int k = 0; k < 2; ++k) {
    site.m_freqs[k].m_crossPow =
        plottest::ModelStack({.zxy = plottest::cd(2, 2), .zyx = plottest::cd(-1, -1), .tx = plottest::cd(0.2, 0.1)});
  }
  site.m_freqs[1].m_bTipper = false;
  return site;
}

TEST(View, SitePagesOfTheOtherModes) {
  struct Case {
    int mode;
    bool tipperTitle;    // the title names the tipper's reference
    const char* prefix;  // in front of the site's title
    size_t diagrams;     // polar diagrams made
  } cases[] = {
      {1, false, "Impedance Polars:  ", 3},
      {2, true, "", 0},
      {3, false, "Tipper Polars:  ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ViewFixture f;
    f.doc.Work().SetSites({SiteWithStacks("A"), SiteWithStacks("B")});
    f.doc.Work().SelectStn(5);  // outside the list: the first site is shown
    f.doc.ShowMode(DisplayMode{c.mode});
    f.host.Draw();
    EXPECT_EQ(f.doc.CurStn(), 0);
    const CMtStn& site = f.doc.Sites()[0];
    EXPECT_NE(f.host.page.FindText(c.prefix + site.GetTitle(0, c.tipperTitle)), nullptr);
    EXPECT_EQ(f.doc.m_polarPlot.m_diagrams.size(), c.diagrams);
  }
  // The tipper curves: points of the stacked frequencies, the tipper range.
  ViewFixture f;
  f.doc.Work().SetSites({SiteWithStacks("A")});
  f.doc.m_tipMax = 2.0;
  f.doc.ShowMode(DisplayMode{2});
  f.host.Draw();
  const CPlotFrame& magnitude = f.doc.m_tipperPlot.m_frames[CTipperPlot::kMagnitude];
  ASSERT_EQ(magnitude.m_curves[0].size(), 2u);
  EXPECT_NEAR(magnitude.m_curves[0][0].y, std::sqrt(0.05), 1e-9);
  EXPECT_FALSE(magnitude.m_curves[0][1].enabled);
  EXPECT_EQ(magnitude.m_yMax, 2.0);

  // Mode 25 shows the two frames of the phase response; without sites the
  // site pages draw nothing.
  f.doc.ShowMode(DisplayMode{25});
  f.host.Draw();
  EXPECT_NE(f.host.page.FindText("Phase Response "), nullptr);
  f.doc.Work().ClearSites();
  for (int mode : {1, 2, 3, 4}) {
    f.doc.ShowMode(DisplayMode{mode});
    f.host.Draw();
    EXPECT_TRUE(f.host.page.Records().empty()) << mode;
  }
}

TEST(View, TipperClicksSwitchTheFrequencyBehindThePoint) {
  ViewFixture f;
  f.doc.Work().SetSites({SiteWithStacks("A")});
  f.doc.m_nDisplayMode = DisplayMode{2};
  f.host.Draw();
  const CPlotFrame& strike = f.doc.m_tipperPlot.m_frames[CTipperPlot::kStrike];
  f.view.OnLButtonDown(0, PointPixel(strike, 0, 1));
  EXPECT_FALSE(f.doc.Sites()[0].m_freqs[1].m_bTipper);  // without the edit flag
  EXPECT_FALSE(f.doc.IsModified());
  f.doc.m_bMouseEdit = true;
  f.view.OnLButtonDown(0, PointPixel(strike, 0, 1));
  EXPECT_TRUE(f.doc.Sites()[0].m_freqs[1].m_bTipper);
  EXPECT_TRUE(f.doc.IsModified());
}

TEST(View, MultiSiteScreensAndTheirClicks) {
  struct Case {
    int mode;
    double phaseMin;
    int kind;
    double firstYxValue;  // y of the YX curve's first point of site 0
    double xMax, yMax;    // the ranges given to the page (the document's defaults)
    bool fit;
  } cases[] = {
      {4, -180, 0, 0.2 / 100, 100000, 1000, true},
      {5, -180, 1, 180.0, 100000, 90, true},
      {5, -90, 1, 0.0, 100000, 90, true},
      {6, -180, 3, 0.0, 1000, 1000, true},
      {7, -180, 4, 0.0, 100000, 180, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.phaseMin);
    ViewFixture f;
    f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 3), MakeSite("B", 45.6, 7.25, 3)});
    f.doc.m_nDisplayMode = DisplayMode{c.mode};
    f.doc.m_phaseMin = c.phaseMin;
    f.host.Draw();
    const CMultiSitePlot& page = f.doc.m_multiPlot;
    EXPECT_EQ(page.m_kind, c.kind);
    EXPECT_EQ(page.m_xMax, c.xMax);
    EXPECT_EQ(page.m_yMax, c.yMax);
    EXPECT_EQ(page.m_fitData, c.fit);
    ASSERT_EQ(page.m_siteCurves.size(), 2u);
    ASSERT_EQ(page.m_rows.size(), 2u);  // layout 2: two by two
    EXPECT_EQ(page.m_rows[0][1].m_title, "B");
    if (c.kind != 3) {
      // With the auto-range flag the frequency axes span the decades of the
      // sites' 100 to 25 Hz, the strike's too.
      EXPECT_EQ(page.m_rows[0][0].m_xMin, 10);
      EXPECT_EQ(page.m_rows[0][0].m_xMax, 1000);
    }
    if (c.kind == 0 || c.kind == 1) {
      // Record 0 of MakeSite: Zyx = -1, so a YX resistivity of 0.2 / 100 and a
      // phase of 180, or 0 in the XY quadrant.
      EXPECT_NEAR(page.m_siteCurves[0][1][0].y, c.firstYxValue, 1e-9);
    }
  }

  // Mode 5: the left click needs the edit flag, the right click does not.
  ViewFixture f;
  f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 3), MakeSite("B", 45.6, 7.25, 3)});
  f.doc.m_nDisplayMode = DisplayMode{5};
  f.host.Draw();
  const DcPoint xy = PointPixel(f.doc.m_multiPlot.m_rows[0][1], 0, 2);
  const CMtFreq& third = f.doc.Sites()[1].m_freqs[2];
  f.view.OnLButtonDown(0, xy);
  EXPECT_TRUE(third.m_bPhsX);
  f.view.OnRButtonDown(0, xy);
  EXPECT_DOUBLE_EQ(third.m_angle, 90.0);
  EXPECT_TRUE(f.doc.IsModified());
  f.doc.m_bMouseEdit = true;
  f.view.OnLButtonDown(0, xy);
  f.view.OnLButtonDblClk(0, xy);
  EXPECT_EQ(third.m_bPhsX, third.m_bPhsY);
  EXPECT_NE(third.m_bPhsX, f.doc.Sites()[1].m_freqs[1].m_bPhsX);
  EXPECT_TRUE(f.doc.Sites()[0].m_freqs[2].m_bPhsX);
}

TEST(View, PagesWithoutDataSayWhatFillsThem) {
  struct Case {
    int mode;
    const char* hint;
  } cases[] = {
      {10, "No time series file open: Time Series > Open Time Series File..."},
      {11, "No parallel noise test: Process > Parallel Noise Process..."},
      {12, "No short circuit noise test: Process > Short Circuit Noise Process..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ViewFixture f;
    f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 3)});  // data of another kind
    f.doc.ShowMode(DisplayMode{c.mode});
    f.host.Draw();
    // The hint alone, centred in the window on one line.
    ASSERT_EQ(f.host.page.Records().size(), 1u);
    const DcRecord& r = f.host.page.Records()[0];
    EXPECT_EQ(r.op, DcOp::DrawText);
    EXPECT_EQ(r.text, c.hint);
    const DcRect box = RecordingDc::TextBox(r);
    EXPECT_NEAR((box.left + box.right) / 2.0, (f.host.client.left + f.host.client.right) / 2.0, 2.0);
    EXPECT_GT(box.left, f.host.client.left);
    EXPECT_LT(box.right, f.host.client.right);
  }
}

TEST(View, NoisePagesShowTheCurrentTestOrNothing) {
  for (int mode : {11, 12}) {
    SCOPED_TRACE(mode);
    ViewFixture f;
    f.doc.ShowMode(DisplayMode{mode});
    f.host.Draw();
    // No tests: only the hint of what fills the page.
    EXPECT_EQ(f.host.page.Find(DcOp::DrawText).size(), 1u);
    EXPECT_EQ(f.host.page.Records().size(), 1u);

    CMtStn shorted = MakeSite("S", 0.0, 0.0, 2);
    for (CMtFreq& r : shorted.m_freqs) {
      r.m_crossPow.Matrix[ChannelSlot::Hx][ChannelSlot::Hx] = 1e-16;
      r.m_crossPow.Weight = 1.0;
    }
    f.doc.Work().SetShortTests({shorted, CMtStn()});
    f.doc.Work().SetParTests({MakeParTest("P"), CParNoise()});
    const auto select = [&](int32_t index) {
      if (mode == 11) {
        f.doc.Work().SelectPar(index);
      } else {
        f.doc.Work().SelectShort(index);
      }
    };
    select(5);  // outside the list: the first test is shown
    f.doc.UpdateAllViews();  // as after a command
    f.host.Draw();
    EXPECT_EQ(mode == 11 ? f.doc.CurPar() : f.doc.CurShort(), 0);
    const std::string title = mode == 11 ? CParNoisePlot::MakeTitle(f.doc.ParTests()[0])
                                         : f.doc.ShortTests()[0].GetShortNoiseTitle();
    EXPECT_NE(f.host.page.FindText(title), nullptr);
    // A test without results draws nothing rather than the test before it.
    select(1);
    f.doc.UpdateAllViews();  // as after a command
    f.host.Draw();
    EXPECT_TRUE(f.host.page.Records().empty());
  }
}

TEST(View, ParallelNoiseClicksEditTheCurrentTestOnlyInEditMode) {
  ViewFixture f;
  f.doc.Work().SetParTests({MakeParTest("P")});
  f.doc.Work().EditParTest(0).m_freqMap[100.0] = f.doc.ParTests()[0].m_freqMap.at(10.0);
  f.doc.Work().EditParTest(0).m_freqMap[100.0][0].m_sum1 = 3.0;  // the two points differ
  f.doc.m_nDisplayMode = DisplayMode{11};
  f.host.Draw();
  const DcPoint p = PointPixel(f.doc.m_parPlot.m_frames[0], 0, 1);
  f.view.OnLButtonDown(0, p);
  EXPECT_TRUE(f.doc.ParTests()[0].m_freqMap.at(100.0)[0].m_enabled);
  EXPECT_FALSE(f.doc.IsModified());

  f.doc.m_bMouseEdit = true;
  const int before = f.host.invalidations;
  f.view.OnLButtonDown(0, p);
  EXPECT_FALSE(f.doc.ParTests()[0].m_freqMap.at(100.0)[0].m_enabled);
  EXPECT_TRUE(f.doc.ParTests()[0].m_freqMap.at(100.0)[1].m_enabled);
  EXPECT_TRUE(f.doc.IsModified());
  EXPECT_GT(f.host.invalidations, before);
}

TEST(View, SectionModesAskWhenEnteredAndDrawOnlyWhenTheyCan) {
  // About 5 m and 500 m north of the first site.
  const double near = 5.0 / 111132.0;
  const double far = 500.0 / 111132.0;
  struct Case {
    const char* name;
    int mode;
    std::vector<double> latOffsets;
    int teTm;              // TE/TM mode of every site
    MsgResult answer;      // to the duplicate question, when asked
    const char* message;   // the one message shown, "" for none
    size_t sitesAfter;
    int modeAfterDraw;
  } cases[] = {
      {"one position", 8, {0.0, near}, 0, MsgResult::Yes, "", 2, 8},
      {"duplicates combined", 8, {0.0, near, far}, 0, MsgResult::Yes,
       "Duplicate MT Sites:  <No. 1, No. 2>\n\n Do You Like to Combine Duplicate Sites?", 2, 8},
      {"duplicates kept", 8, {0.0, near, far}, 0, MsgResult::No,
       "Duplicate MT Sites:  <No. 1, No. 2>\n\n Do You Like to Combine Duplicate Sites?", 3, 8},
      {"TE/TM undefined", 20, {0.0, far}, 0, MsgResult::Yes,
       "TE/TM Mode Need to be Defined for Section Display!", 2, 20},
      {"TE/TM defined", 20, {0.0, far}, 1, MsgResult::Yes, "", 2, 9},
      {"no TE/TM needed", 14, {0.0, far}, 0, MsgResult::Yes, "", 2, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    for (size_t i = 0; i < c.latOffsets.size(); ++i) {
      f.doc.Work().AddSite(MakeSite(std::string(1, static_cast<char>('A' + i)), 45.5 + c.latOffsets[i], 7.25, 2));
      f.doc.Work().EditSite(i).m_teTmMode = TeTmMode{c.teTm};
    }
    f.ui.answers = {c.answer};
    f.host.invalidations = 0;
    f.doc.ShowMode(DisplayMode{c.mode});  // asks the section's questions
    ASSERT_EQ(f.ui.messages.size(), *c.message ? 1u : 0u);
    if (*c.message) {
      EXPECT_EQ(f.ui.messages[0].text, c.message);
    }
    EXPECT_EQ(f.doc.Sites().size(), c.sitesAfter);

    f.host.Draw();
    EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), c.modeAfterDraw);
    EXPECT_EQ(f.host.invalidations, 0);  // drawing changes nothing, so it asks for no repaint
    EXPECT_EQ(f.ui.messages.size(), *c.message ? 1u : 0u);  // drawing asks nothing
  }
}

TEST(View, SectionClicksRunTheSectionCommands) {
  struct Case {
    int mode;
    bool runs;
  } cases[] = {{8, true}, {17, true}, {1000, true}, {1001, false}, {1005, true},
               {2000, true}, {2002, false}, {2014, true}, {9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ViewFixture f;
    int exports = 0;
    int settings = 0;
    f.doc.OnCommand(Cmd::ExportEmapXyz, [&] { ++exports; });
    f.doc.OnCommand(Cmd::EmapDisplaySettings, [&] { ++settings; });
    f.doc.m_nDisplayMode = DisplayMode{c.mode};
    f.view.OnRButtonDown(0, {10, 10});
    f.view.OnLButtonDblClk(0, {10, 10});
    EXPECT_EQ(exports, c.runs ? 1 : 0);
    EXPECT_EQ(settings, c.runs ? 1 : 0);
  }
}

TEST(View, PlaybackRunsTheTimerInTheTimeSeriesMode) {
  ViewFixture f;
  f.doc.m_playMs = 250;
  f.view.OnPlayTs();  // mode 0: a repaint only
  EXPECT_FALSE(f.doc.m_bPlaying);
  EXPECT_TRUE(f.host.timers.empty());
  EXPECT_EQ(f.host.invalidations, 1);

  f.doc.m_nDisplayMode = DisplayMode{10};
  f.view.OnPlayTs();
  EXPECT_TRUE(f.doc.m_bPlaying);
  EXPECT_EQ(f.host.timers.at(CZr7ProView::kPlayTimer), 250);
  f.host.Draw();  // drawing while playing leaves the timer alone
  EXPECT_EQ(f.host.timers.count(CZr7ProView::kPlayTimer), 1u);
  f.host.invalidations = 0;
  f.view.OnTimer(CZr7ProView::kPlayTimer);
  EXPECT_EQ(f.host.invalidations, 1);

  // Switching to the spectrum view stops playback.
  f.view.OnSwitchDisplay();
  EXPECT_EQ(f.doc.m_tsPlot.m_viewKind, TsViewKind::Spectrum);
  EXPECT_FALSE(f.doc.m_bPlaying);
  EXPECT_TRUE(f.host.timers.empty());

  // A click starts it again and a second one stops it; in another mode the
  // timer's ticks do nothing.
  f.view.OnLButtonDown(0, {5, 5});
  EXPECT_TRUE(f.doc.m_bPlaying);
  f.doc.m_nDisplayMode = DisplayMode{0};
  f.host.invalidations = 0;
  f.view.OnTimer(CZr7ProView::kPlayTimer);
  EXPECT_EQ(f.host.invalidations, 0);
  f.doc.m_nDisplayMode = DisplayMode{10};
  f.view.OnRButtonDown(0, {5, 5});
  EXPECT_FALSE(f.doc.m_bPlaying);
  EXPECT_TRUE(f.host.timers.empty());
  // Playback stopped where the window's timer is out of reach ("Next" of the
  // document): painting leaves the timer alone, and its next tick reads
  // nothing and ends it.
  f.view.OnLButtonDown(0, {5, 5});
  ASSERT_EQ(f.host.timers.count(CZr7ProView::kPlayTimer), 1u);
  f.doc.OnNextStation();
  EXPECT_FALSE(f.doc.m_bPlaying);
  f.host.Draw();
  EXPECT_EQ(f.host.timers.count(CZr7ProView::kPlayTimer), 1u);
  f.host.invalidations = 0;
  f.view.OnTimer(CZr7ProView::kPlayTimer);
  EXPECT_EQ(f.host.invalidations, 0);
  EXPECT_TRUE(f.host.timers.empty());
}

TEST(View, SwitchDisplayGoesBetweenTheSitePagesAndTheMap) {
  ViewFixture f;
  f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 1)});
  f.doc.m_nDisplayMode = DisplayMode{2};
  f.view.OnSwitchDisplay();
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 9);
  ASSERT_FALSE(f.listener.syncs.empty());
  EXPECT_EQ(f.listener.syncs.back().plotType, 9);
  f.view.OnSwitchDisplay();
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 0);
  EXPECT_EQ(f.listener.syncs.back().plotType, 0);
  f.doc.m_nDisplayMode = DisplayMode{25};
  f.view.OnSwitchDisplay();
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 25);
}

TEST(View, TheRubberRectangleFollowsTheMouseInsideTheWindow) {
  ViewFixture f;
  f.doc.m_nDisplayMode = DisplayMode{200};  // the page whose rectangles these are
  f.doc.m_bMouseEdit = true;
  f.view.BeginRubberRect({100, 100});
  EXPECT_TRUE(f.view.m_bDragging);
  RecordingDc overlay;
  f.view.DrawOverlay(overlay);
  EXPECT_TRUE(overlay.Records().empty());  // nothing to show yet

  f.view.OnMouseMove(0, {50, 2000});
  EXPECT_EQ(f.view.m_rcRubber, (DcRect{50, 100, 100, 999}));
  EXPECT_EQ(f.host.overlayUpdates, 1);
  for (const bool rejects : {true, false}) {
    f.doc.m_stackPlot.m_clearOnDrag = rejects;
    overlay.Clear();
    f.view.DrawOverlay(overlay);
    const auto rects = overlay.Find(DcOp::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].rop, DcRop2::NotXorPen);
    EXPECT_EQ(rects[0].pen, (DcPen{DcPenStyle::Dot, 2, rejects ? DcColor(255, 0, 0) : DcColor(0, 255, 0)}));
    EXPECT_EQ(rects[0].brush.style, DcBrushStyle::Hollow);
    EXPECT_EQ(overlay.GetROP2(), DcRop2::CopyPen);  // restored
  }

  // Without the edit flag the rectangle stays.
  f.doc.m_bMouseEdit = false;
  f.view.OnMouseMove(0, {300, 300});
  f.view.OnLButtonUp(0, {300, 300});
  EXPECT_EQ(f.view.m_rcRubber, (DcRect{50, 100, 100, 999}));
  EXPECT_TRUE(f.view.m_bDragging);

  f.doc.m_bMouseEdit = true;
  f.host.invalidations = 0;
  f.view.OnRButtonUp(0, {300, 300});
  EXPECT_FALSE(f.view.m_bDragging);
  EXPECT_EQ(f.view.m_rcRubber, DcRect{});
  EXPECT_EQ(f.view.m_ptAnchor, (DcPoint{300, 300}));
  EXPECT_EQ(f.host.invalidations, 1);

  // A rectangle whose page was left under it (a save leaves the stack page
  // while the button is held) shows nothing and ends with the next input.
  f.view.BeginRubberRect({100, 100});
  f.view.OnMouseMove(0, {300, 300});
  f.doc.EndStackEditing();
  overlay.Clear();
  f.view.DrawOverlay(overlay);
  EXPECT_TRUE(overlay.Find(DcOp::Rectangle).empty());
  f.view.OnMouseMove(0, {310, 310});
  EXPECT_FALSE(f.view.m_bDragging);
  EXPECT_EQ(f.view.m_rcRubber, DcRect{});
}

// Sites A, B and C about 790 m apart due east along 45 N, listed C, B, A.
std::vector<CMtStn> SitesEastward() {
  return {MakeSite("C", 45.0, 7.02, 1), MakeSite("B", 45.0, 7.01, 1), MakeSite("A", 45.0, 7.0, 1)};
}

DcPoint SitePixel(const CZr7ProDoc& doc, const std::string& name) {
  for (const CMtStn& s : doc.Sites()) {
    if (s.m_siteName != name) continue;
    DcPoint pt;
    doc.m_siteMap.WorldToScreen(s.m_planeX, s.m_planeY, pt);
    return pt;
  }
  ADD_FAILURE() << "no site " << name;
  return {};
}

// The profile line as drawn on the map: the 1-pixel black line.
std::vector<DcRecord> ProfileLines(const RecordingDc& dc) {
  std::vector<DcRecord> lines;
  for (const DcRecord& r : dc.Find(DcOp::Line)) {
    if (r.pen == DcPen{DcPenStyle::Solid, 1, kDcBlack}) lines.push_back(r);
  }
  return lines;
}

TEST(View, SiteMapShowsTheSitesInProfileOrderAndTakesClicks) {
  ViewFixture f;
  f.doc.Work().SetSites(SitesEastward());
  f.doc.Work().SetUndo(f.doc.UndoStn(), 2);  // the undo copy belongs to A
  f.doc.ShowMode(DisplayMode{9});
  f.host.Draw();
  EXPECT_NE(f.host.page.FindText("Site Location Map ( Line Azimuth: 90 )"), nullptr);
  EXPECT_EQ(f.doc.Sites()[0].m_siteName, "A");
  EXPECT_EQ(f.doc.GetCurStn()->m_siteName, "C");  // the current site moved along
  EXPECT_EQ(f.doc.UndoIndex(), 0);

  // A left click toggles the nearest site only with the edit flag.
  const DcPoint b = SitePixel(f.doc, "B");
  f.view.OnLButtonDown(0, {b.x + 3, b.y - 2});
  EXPECT_TRUE(f.doc.Sites()[1].m_enabled);
  f.doc.m_bMouseEdit = true;
  f.view.OnLButtonDown(0, {b.x + 3, b.y - 2});
  EXPECT_FALSE(f.doc.Sites()[1].m_enabled);
  EXPECT_TRUE(f.doc.IsModified());

  // A right click outside the map does nothing; inside, it opens the site's curves.
  f.doc.m_bMouseEdit = false;
  f.view.OnRButtonDown(0, {5, 5});
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 9);
  f.view.OnRButtonDown(0, SitePixel(f.doc, "A"));
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 0);
  EXPECT_EQ(f.doc.CurStn(), 0);
  ASSERT_FALSE(f.listener.syncs.empty());
  EXPECT_EQ(f.listener.syncs.back().plotType, 0);
}

TEST(View, ProfileDraggedOnTheSiteMap) {
  ViewFixture f;
  f.doc.Work().SetSites(SitesEastward());
  f.doc.m_bMouseEdit = true;
  f.doc.ShowMode(DisplayMode{9});
  f.host.Draw();
  const std::vector<DcRecord> drawn = ProfileLines(f.host.page);
  ASSERT_EQ(drawn.size(), 1u);
  const DcPoint c = SitePixel(f.doc, "C");
  const DcPoint b = SitePixel(f.doc, "B");
  const DcPoint a = SitePixel(f.doc, "A");

  // Ctrl+click at C, then the mouse moves to B: the page's line is inverted
  // away and a rubber line inverted in from C to the mouse.
  f.view.OnLButtonDown(kMkControl, c);
  EXPECT_TRUE(f.view.m_bDragging);
  EXPECT_FALSE(f.doc.m_siteMap.m_defaultProfile);
  f.view.OnMouseMove(0, b);
  RecordingDc overlay;
  f.view.DrawOverlay(overlay);
  std::vector<DcRecord> lines = overlay.Find(DcOp::Line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].device, drawn[0].device);
  EXPECT_EQ(lines[1].device, (std::vector<DcPoint>{c, b}));
  for (const DcRecord& r : lines) EXPECT_EQ(r.rop, DcRop2::Not);

  // A repaint meanwhile leaves the profile off the page, and the overlay
  // draws the rubber line alone.
  f.host.Draw();
  EXPECT_TRUE(ProfileLines(f.host.page).empty());
  EXPECT_EQ(f.doc.Sites()[0].m_siteName, "A");  // the sites keep their order
  overlay.Clear();
  f.view.DrawOverlay(overlay);
  EXPECT_EQ(overlay.Find(DcOp::Line).size(), 1u);

  // Released without Ctrl the drag goes on; with Ctrl it ends at A.
  f.view.OnLButtonUp(0, a);
  EXPECT_TRUE(f.view.m_bDragging);
  f.view.OnLButtonUp(kMkControl, a);
  EXPECT_FALSE(f.view.m_bDragging);
  const CSiteMapPlot& map = f.doc.m_siteMap;
  EXPECT_EQ(map.CalcProfileAzimuth(), -90);
  EXPECT_EQ(f.doc.Sites()[0].m_siteName, "C");
  EXPECT_EQ(f.doc.Sites()[2].m_siteName, "A");
  EXPECT_EQ(f.doc.GetCurStn()->m_siteName, "C");
  EXPECT_NEAR(map.m_y1, f.doc.Sites()[0].m_planeY, 5.0);
  EXPECT_NEAR(map.m_y2, f.doc.Sites()[2].m_planeY, 5.0);
  EXPECT_TRUE(f.doc.IsModified());
  f.host.UpdateBuffer();
  EXPECT_EQ(ProfileLines(f.host.page).size(), 1u);

  // A drag still going when the map is left ends there, the profile unchanged.
  f.view.OnLButtonDown(kMkControl, SitePixel(f.doc, "B"));
  f.view.OnLButtonUp(0, a);
  f.view.OnKeyDown(Vk::Escape);
  f.host.Draw();
  EXPECT_FALSE(f.view.m_bDragging);
  EXPECT_EQ(map.CalcProfileAzimuth(), -90);

  // Left by a command of the document, the map's drag shows nothing more and
  // a release with Ctrl changes no profile.
  f.view.OnKeyDown(Vk::Escape);  // back to the map
  f.view.OnLButtonDown(kMkControl, SitePixel(f.doc, "B"));
  ASSERT_TRUE(f.view.m_bDragging);
  f.doc.OnSelChangePlotType(0);
  overlay.Clear();
  f.view.DrawOverlay(overlay);
  EXPECT_TRUE(overlay.Records().empty());
  f.view.OnLButtonUp(kMkControl, a);
  EXPECT_FALSE(f.view.m_bDragging);
  EXPECT_EQ(map.CalcProfileAzimuth(), -90);
}

// A single site has no profile: the map draws no line, and a drag begun on
// it inverts in the rubber line alone (no line to invert away).
TEST(View, ProfileDraggedOnTheMapOfOneSite) {
  ViewFixture f;
  f.doc.Work().SetSites({SitesEastward()[0]});
  f.doc.m_bMouseEdit = true;
  f.doc.ShowMode(DisplayMode{9});
  f.host.Draw();
  EXPECT_TRUE(ProfileLines(f.host.page).empty());
  const DcPoint site = SitePixel(f.doc, f.doc.Sites()[0].m_siteName);
  f.view.OnLButtonDown(kMkControl, site);
  ASSERT_TRUE(f.view.m_bDragging);
  f.view.OnMouseMove(0, {site.x + 40, site.y});
  RecordingDc overlay;
  f.view.DrawOverlay(overlay);
  const std::vector<DcRecord> lines = overlay.Find(DcOp::Line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].device, (std::vector<DcPoint>{site, {site.x + 40, site.y}}));
}

TEST(View, StaticShiftReferencePage) {
  ViewFixture f;
  f.doc.m_nDisplayMode = DisplayMode{100};
  f.host.Draw();
  EXPECT_TRUE(f.host.page.Records().empty());
  f.doc.Work().SetSites(SitesEastward());
  f.doc.Execute(Cmd::StaticShiftCorrection);
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 100);
  f.host.Draw();
  EXPECT_NE(f.host.page.FindText("Static Shift Correction Reference"), nullptr);
}

}  // namespace

namespace {

// What the document holds, as its project file stores it, with the parts the
// file leaves out that drawing could touch: the current indices, the mode,
// the flags, the status hint and the section's image parameters as the
// section settings dialog shows them.
std::string DocumentState(CZr7ProDoc& doc) {
  std::ostringstream out;
  CArchive ar(out);
  doc.Serialize(ar);
  CImgPrm prm = doc.m_imgPrm;
  std::ostringstream image;
  CArchive imageAr(image);
  prm.Serialize(imageAr);
  return out.str() + "|" + std::to_string(doc.CurStn()) + "|" + std::to_string(doc.CurPar()) + "|" +
         std::to_string(doc.CurShort()) + "|" + std::to_string(ToInt(doc.m_nDisplayMode)) + "|" +
         std::to_string(doc.UndoIndex()) + "|" + doc.m_statusHint + "|" + std::to_string(doc.m_bPlaying) +
         std::to_string(doc.m_bMouseEdit) + "|" + image.str() + "|" + prm.m_title + "|" + prm.m_depthTitle + "|" +
         prm.m_xTitle + "|" + prm.m_valueTitle + "|" + std::to_string(prm.m_barDecimals) + "|" +
         std::to_string(prm.m_maxElevation) + "|" + std::to_string(prm.m_logValue);
}

// Three sites out of their profile order, the middle one with the segments
// of stack editing; a page index past the multi-site screens.
void UnsortedSites(CZr7ProDoc& doc) {
  CMtStn segmented = synth::SiteWithSegments();
  segmented.m_siteName = "A";
  segmented.m_lat = 45.5;
  segmented.m_lon = 7.25;
  doc.Work().SetSites({MakeSite("C", 45.7, 7.25, 3), segmented, MakeSite("B", 45.6, 7.3, 3)});
  doc.Work().SetParTests({MakeParTest("P"), MakeParTest("Q")});
  doc.m_multiPlot.m_page = 3;
}

}  // namespace

// Every page is painted at two window sizes and the document stays as the
// last command left it: painting only reads.
TEST(View, DrawingLeavesTheDocumentAsItWas) {
  std::vector<int> modes;
  for (int mode = 0; mode <= 25; ++mode) modes.push_back(mode);
  for (int mode : {100, 200, 1005}) modes.push_back(mode);
  for (int mode : modes) {
    SCOPED_TRACE(mode);
    ViewFixture f;
    UnsortedSites(f.doc);
    // Indices past the end of each list.
    f.doc.Work().SelectStn(7);
    f.doc.Work().SelectPar(5);
    f.doc.ShowMode(DisplayMode{mode});
    if (mode == 200) {
      // The stack page of the segmented site, as a Ctrl+click loads it.
      f.doc.m_nDisplayMode = DisplayMode::SiteCurves;
      f.doc.Work().SelectStn(1);
      const CMtStn& site = f.doc.Sites()[1];
      bool loaded = false;
      f.doc.Work().EditSites([&](std::vector<CMtStn>& sites) {
        loaded = f.doc.m_stackPlot.Load(sites, 1, site.m_fileGroups[0].segments[0].m_freq);
      });
      ASSERT_TRUE(loaded);
      f.doc.ShowMode(DisplayMode::StackEdit);
    }
    const std::string before = DocumentState(f.doc);
    for (const DcRect client : {DcRect{0, 0, 1600, 1000}, DcRect{0, 0, 640, 480}, DcRect{0, 0, 1600, 1000}}) {
      f.host.client = client;
      f.host.Draw();
      EXPECT_EQ(DocumentState(f.doc), before) << client.right;
    }
    EXPECT_EQ(f.host.invalidations, 0);
    // The pages that change the document most when they draw did draw.
    const bool image = f.host.page.Find(DcOp::Image).size() == 1;
    const bool hintInHz = f.doc.m_statusHint.ends_with(" Hz");
    const bool curves = f.doc.m_multiPlot.m_siteCurves.size() == 3;
    EXPECT_TRUE(mode != 8 || image);
    EXPECT_TRUE(mode != 200 || hintInHz) << f.doc.m_statusHint;
    EXPECT_TRUE(mode != 4 || curves);
  }
}

// The section settings dialog opens with the section's values, whether or
// not the section was painted since it was chosen.
TEST(View, SectionSettingsShowTheSameValuesPaintedOrNot) {
  struct Shown {
    std::vector<double> levels;
    std::vector<DcColor> colours;
    double start, end, maxElevation;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  for (const bool painted : {false, true}) {
    SCOPED_TRACE(painted);
    ViewFixture f;
    UnsortedSites(f.doc);
    f.doc.OnSelChangePlotType(8);
    f.doc.UpdateAllViews();  // as after a command
    if (painted) f.host.Draw();
    f.dialogs.imgColorScripts = {[&](CSetImgColorDlg& d) {
      shown.push_back({d.m_levels, d.m_colors, d.m_start, d.m_end, d.m_maxElevation});
      return false;
    }};
    f.doc.Execute(Cmd::EmapDisplaySettings);
  }
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].levels.size(), 12u);  // the default table of the data
  EXPECT_LT(shown[0].start, shown[0].end);  // the depth range of the data
  EXPECT_EQ(shown[0], shown[1]);
}
