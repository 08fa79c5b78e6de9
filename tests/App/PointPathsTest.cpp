// Every way a point of a site turns on holds to the one rule of what a
// point can be: "Enable All Frequencies", combining duplicate sites, a
// rotation, a change of the reference type, "Undo Processing" and "Undo MT
// Stack Processing". A point the rule refuses stays off, and one warning
// says which and why. (The clicks are tried in the real window,
// ViewWidgetTest; the open of a project and the import of the program's own
// EDI export in ProjectFileTest and DocExchangeTest.) And a site recorded
// without Hz has no tipper: no page draws one, no export writes one, no
// point of it comes on.
#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "App/core/CommandIds.h"
#include "ViewTestKit.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/PolarPlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TipperPlot.h"
#include "support/PlotTestKit.h"

namespace {

using cd = std::complex<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A site over a 100 ohm-m earth (XY) and 400 ohm-m (YX), at 45 degrees, of
// stored tensors at 100, 10 and 1 Hz, every point on.
CMtStn SoundSite(const std::string& name, double lat = 45.5) {
  CMtStn s = MakeSite(name, lat, 7.25, 0);
  s.m_impRefType = ImpRefType::LocalH;
  for (double f : {100.0, 10.0, 1.0}) {
    CImpTensor t;
    t.Zxy = plottest::Z45(100.0, f);
    t.Zyx = -plottest::Z45(400.0, f);
    t.VarZxy = t.VarZyx = 1e-4 * std::norm(t.Zxy);
    s.m_freqs.emplace_back(t, f, 0.0);
  }
  return s;
}

// The stack of the same earth (Hz = 0.2 Hx) at f, weight 10.
CCrossPow SoundStack(double f) {
  plottest::Model m{};
  m.zxy = plottest::Z45(100.0, f);
  m.zyx = -plottest::Z45(400.0, f);
  m.tx = 0.2;
  m.hzNoise = 0.1;
  CCrossPow s = plottest::ModelStack(m);
  s.Weight = 10.0;
  return s;
}

// The XY point of a record made into one that no measurement gives.
struct Impossible {
  const char* what;
  void (*spoil)(CMtFreq&);
};
const Impossible kImpossible[] = {
    {"a value that is not a number", [](CMtFreq& r) { r.m_tensor.Zxy = {kNaN, kNaN}; }},
    {"0 in place of a missing value", [](CMtFreq& r) { r.m_tensor.Zxy = 0.0; }},
    {"a value beyond the bounds", [](CMtFreq& r) { r.m_tensor.Zxy = cd(1e8, 1e8); }},
    {"a stack summed from a damaged segment",
     [](CMtFreq& r) {
       r.m_crossPow = SoundStack(r.m_freq);
       r.m_crossPow.Matrix[ChannelSlot::Ex][ChannelSlot::Ex] = -1e9;  // a power below 0
     }},
};

// A site "Stk" of stacks at 100 and 50 Hz whose one file group keeps three
// segments at 100 Hz and two at 50 Hz (each of the sound stack, weights 1,
// 2, 3), for stack editing.
CMtStn StackSite() {
  CMtStn site = MakeSite("Stk", 45.5, 7.25, 0);
  site.m_startTime = 1700000000;
  MtFileGroup group;
  group.local.m_path = "/data/site/g0.TS";
  group.local.m_sampleRate = 6000;
  group.local.m_nrec = 30;
  group.local.m_startTime = site.m_startTime;
  group.local.m_exDipole = group.local.m_eyDipole = 50.0;
  for (const double f : {100.0, 50.0}) {
    site.m_freqs.emplace_back(true, true, true, true, SoundStack(f), f, 0.0, 1.0);
    CFreqSegments set{f, {}};
    for (int k = 0; k < (f == 100.0 ? 3 : 2); ++k) {
      set.m_segments.push_back(SoundStack(f));
      set.m_segments.back().Weight = k + 1.0;
    }
    group.segments.push_back(set);
  }
  site.m_fileGroups = {group};
  return site;
}

void AllOff(CMtStn& site) {
  for (CMtFreq& r : site.m_freqs) r.m_bRhoX = r.m_bRhoY = r.m_bPhsX = r.m_bPhsY = r.m_bTipper = false;
}

const std::string kLeftOff = " left off the points that no measurement can give (their values may be damaged):\n";

TEST(PointPaths, EnableAllFrequenciesLeavesWhatNoMeasurementGivesOff) {
  for (const Impossible& c : kImpossible) {
    SCOPED_TRACE(c.what);
    DocFixture f;
    CMtStn site = SoundSite("A");
    c.spoil(site.m_freqs[1]);
    AllOff(site);  // by hand, and by the rule where it was opened
    f.doc.Work().SetSites({site});
    f.ui.answers = {MsgResult::Yes};
    f.doc.Execute(Cmd::EnableAllFreqs);
    const std::vector<CMtFreq>& records = f.doc.Sites()[0].m_freqs;
    for (size_t i = 0; i < records.size(); ++i) {
      const CMtFreq& r = records[i];
      EXPECT_EQ(r.m_bRhoX, i != 1) << i;
      EXPECT_EQ(r.m_bPhsX, i != 1) << i;
      EXPECT_TRUE(r.m_bRhoY && r.m_bPhsY) << i;
      // The stack (which holds Hz) has a tipper to turn on.
      if (r.HasStack()) {
        EXPECT_TRUE(r.m_bTipper) << i;
      }
    }
    EXPECT_EQ(f.ui.messages.size(), 2u);  // the question, then what stays off
    if (f.ui.messages.size() != 2u) continue;
    EXPECT_EQ(f.ui.messages[1].text, "Enable All Frequencies" + kLeftOff +
                                         "A: 2 points beyond what a measurement can give stay off (the XY apparent "
                                         "resistivity and phase at 1.0000e+01 Hz)");
    EXPECT_TRUE(f.doc.IsModified());
  }
}

// Two sites a metre apart, one with the impossible point turned off, are
// combined from the site list: the merged record turns the XY point on from
// the sound site, and the rule turns it off again.
TEST(PointPaths, CombiningDuplicateSitesLeavesAMergedImpossiblePointOff) {
  for (const Impossible& c : kImpossible) {
    // 0 stands in for a missing value only in one file: averaged with a
    // sound value it gives a value (the importers keep it out).
    if (std::string(c.what).starts_with("0 in place")) continue;
    SCOPED_TRACE(c.what);
    DocFixture f;
    CMtStn a = SoundSite("A");
    CMtStn b = SoundSite("B", 45.5 + 1.0 / 111132.0);
    c.spoil(a.m_freqs[1]);
    if (a.m_freqs[1].HasStack()) {
      b.m_freqs[1].m_crossPow = SoundStack(10.0);
    }
    a.m_freqs[1].m_bRhoX = a.m_freqs[1].m_bPhsX = false;  // as the rule left them
    f.doc.Work().SetSites({a, b});
    // The site list opens with the duplicates' question: Yes combines them.
    f.ui.answers = {MsgResult::Yes};
    f.doc.Execute(Cmd::SiteList);
    ASSERT_EQ(f.doc.Sites().size(), 1u);
    const CMtFreq& merged = f.doc.Sites()[0].m_freqs[1];
    EXPECT_FALSE(merged.m_bRhoX);
    EXPECT_FALSE(merged.m_bPhsX);
    EXPECT_TRUE(merged.m_bRhoY);
    EXPECT_EQ(f.ui.messages.size(), 2u);
    if (f.ui.messages.size() != 2u) continue;
    EXPECT_NE(f.ui.messages[0].text.find("Do You Like to Combine Duplicate MT Sites?"), std::string::npos);
    const std::string& told = f.ui.messages[1].text;
    EXPECT_EQ(told.rfind("Combining the duplicate sites" + kLeftOff + f.doc.Sites()[0].m_siteName + ": ", 0), 0u)
        << told;
    EXPECT_NE(told.find("XY apparent resistivity"), std::string::npos);
    EXPECT_NE(told.find("at 1.0000e+01 Hz"), std::string::npos);
  }
}

// A diagonal element that is no number (or beyond the bounds) shows in no
// point until a rotation mixes it into Zxy and Zyx.
TEST(PointPaths, ARotationLeavesThePointsItSpoilsOff) {
  for (const cd zxx : {cd(kNaN, 0.0), cd(1e8, 1e8)}) {
    SCOPED_TRACE(zxx.real());
    DocFixture f;
    CMtStn site = SoundSite("A");
    site.m_freqs[1].m_tensor.Zxx = zxx;
    f.doc.Work().SetSites({site});
    ASSERT_TRUE(f.doc.Sites()[0].m_freqs[1].m_bRhoX);
    f.dialogs.rotAll = [](CRotAllSiteDlg& d) {
      d.OnRotateType(RotateAllChoice::FixStrike);
      d.m_strike = 30.0;
      return true;
    };
    f.doc.Execute(Cmd::RotateAllSites);
    const CMtFreq& r = f.doc.Sites()[0].m_freqs[1];
    EXPECT_FALSE(r.m_bRhoX || r.m_bPhsX || r.m_bRhoY || r.m_bPhsY);
    EXPECT_TRUE(f.doc.Sites()[0].m_freqs[0].m_bRhoX);
    EXPECT_EQ(f.ui.messages.size(), 1u);
    if (f.ui.messages.size() != 1u) continue;
    EXPECT_EQ(f.ui.messages[0].text, "Rotate All Sites" + kLeftOff +
                                         "A: 4 points beyond what a measurement can give stay off (the XY apparent "
                                         "resistivity and phase and the YX apparent resistivity and phase at "
                                         "1.0000e+01 Hz)");
  }
}

// A remote channel whose power no measurement gives spoils nothing of a
// local estimate; the remote estimate, chosen for every site, on the
// toolbar or in the site list, reads it.
TEST(PointPaths, AnotherReferenceTypeLeavesThePointsItSpoilsOff) {
  const char* kWays[] = {"Set All Site Impedance Reference Type", "The reference type", "The reference type"};
  for (const double power : {kNaN, -1.0}) {
    for (int way = 0; way < 3; ++way) {
      SCOPED_TRACE(power);
      SCOPED_TRACE(way);
      DocFixture f;
      CMtStn site = SoundSite("A");
      site.m_rmtLat = 45.6;
      site.m_rmtLon = 7.3;
      site.m_freqs[1].m_crossPow = SoundStack(10.0);
      site.m_freqs[1].m_crossPow.Matrix[ChannelSlot::Rx][ChannelSlot::Rx] = power;
      f.doc.Work().SetSites({site});
      if (way == 0) {
        f.dialogs.impRef = [](CSetImpRefTypeDlg& d) {
          d.m_refType = 0;
          return true;
        };
        f.doc.Execute(Cmd::SetAllImpRefType);
      } else if (way == 1) {
        f.doc.OnSelEndOkRefType(0);
      } else {
        f.dialogs.siteList = [](CMtStnListDlg& d) { d.OnGridComboCloseUp(1, CMtStnListDlg::kImpRefType, "RmtE"); };
        f.doc.Execute(Cmd::SiteList);
      }
      const CMtStn& s = f.doc.Sites()[0];
      ASSERT_EQ(s.m_impRefType, ImpRefType::Remote);
      const CMtFreq& r = s.m_freqs[1];
      EXPECT_FALSE(r.m_bRhoX || r.m_bPhsX || r.m_bRhoY || r.m_bPhsY);
      EXPECT_TRUE(s.m_freqs[0].m_bRhoX && s.m_freqs[2].m_bRhoY);
      EXPECT_EQ(f.ui.messages.size(), 1u);
      if (f.ui.messages.size() != 1u) continue;
      EXPECT_EQ(f.ui.messages[0].text.rfind(std::string(kWays[way]) + kLeftOff + "A: ", 0), 0u)
          << f.ui.messages[0].text;
    }
  }
}

// The site "Undo Processing" brings back holds to the rule as it stands.
TEST(PointPaths, UndoProcessingLeavesAnImpossiblePointOff) {
  for (const Impossible& c : kImpossible) {
    SCOPED_TRACE(c.what);
    DocFixture f;
    f.doc.Work().SetSites({SoundSite("A")});
    CMtStn before = f.doc.Sites()[0];
    c.spoil(before.m_freqs[1]);
    f.doc.Work().SetUndo(before, 0);
    f.doc.Execute(Cmd::UndoProcessing);
    const CMtFreq& r = f.doc.Sites()[0].m_freqs[1];
    EXPECT_FALSE(r.m_bRhoX || r.m_bPhsX);
    EXPECT_TRUE(r.m_bRhoY);
    EXPECT_EQ(f.ui.messages.size(), 1u);
    if (f.ui.messages.size() != 1u) continue;
    EXPECT_EQ(f.ui.messages[0].text, "Undo Processing" + kLeftOff +
                                         "A: 2 points beyond what a measurement can give stay off (the XY apparent "
                                         "resistivity and phase at 1.0000e+01 Hz)");
  }
}

// A record whose remote channel is damaged is stack-edited under the local
// E reference; the restacked record is sound under the remote reference the
// toolbar then chooses. "Undo MT Stack Processing" brings the record as it
// was back: read by the remote estimate it gives no measurement's values.
TEST(PointPaths, UndoMtStackLeavesTheRecordItBringsBackToTheRule) {
  ViewFixture f;
  CZr7ProDoc& doc = f.doc;
  CMtStn site = StackSite();
  site.m_impRefType = ImpRefType::LocalE;
  site.m_rmtLat = 45.6;
  site.m_rmtLon = 7.3;
  site.m_freqs[0].m_crossPow.Matrix[ChannelSlot::Rx][ChannelSlot::Rx] = kNaN;  // at 100 Hz
  doc.Work().SetSites({site});
  doc.UpdateAllViews();
  f.host.Draw();
  const CPlotFrame& rho = doc.m_curvePlot.m_frames[CMtCurvePlot::kRho];
  ASSERT_EQ(rho.m_curves[0].at(0).x, 100.0);
  f.view.OnLButtonDown(kMkControl, plottest::PointPixel(rho, 0, 0));
  ASSERT_EQ(ToInt(doc.m_nDisplayMode), 200);
  f.host.Draw();
  f.view.OnRButtonDown(0, plottest::PointPixel(doc.m_stackPlot.m_frames[CStackPlot::kRho], 0, 0));
  f.view.OnKeyDown(Vk::Escape);  // restacked
  ASSERT_EQ(ToInt(doc.m_nDisplayMode), 0);
  doc.OnSelEndOkRefType(0);
  ASSERT_EQ(doc.Sites()[0].m_impRefType, ImpRefType::Remote);
  ASSERT_TRUE(doc.Sites()[0].m_freqs[0].m_bRhoX);
  ASSERT_TRUE(f.ui.messages.empty()) << f.ui.messages[0].text;

  ASSERT_TRUE(doc.Execute(Cmd::UndoMtStack));
  const CMtFreq& r = doc.Sites()[0].m_freqs[0];
  ASSERT_TRUE(std::isnan(r.m_crossPow.Matrix[ChannelSlot::Rx][ChannelSlot::Rx]));  // the record as it was
  EXPECT_FALSE(r.m_bRhoX || r.m_bPhsX || r.m_bRhoY || r.m_bPhsY);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text.rfind("Undo MT Stack Processing" + kLeftOff + "Stk: ", 0), 0u)
      << f.ui.messages[0].text;
}

// A site recorded on four channels (Ex, Ey, Hx, Hy; with and without a
// remote pair): "Enable All Frequencies" turns on every point it has and no
// tipper, the tipper pages draw none, the EDI export writes no HZ, and the
// file read back has no tipper either.
TEST(SiteWithoutHz, HasNoTipperOnAPageInAnExportOrAsAPoint) {
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote);
    ViewFixture f;
    CMtStn site = MakeSite("F4", 45.5, 7.25, 0);
    for (const double freq : {100.0, 10.0, 1.0}) {
      plottest::Model m{};
      m.zxy = plottest::Z45(100.0, freq);
      m.zyx = -plottest::Z45(400.0, freq);
      CCrossPow stack = plottest::ModelStack(m);  // Hz 0 throughout
      stack.Weight = 10.0;
      site.m_freqs.emplace_back(false, false, false, false, stack, freq, 0.0, freq / 4.0);
      site.m_freqs.back().m_bTipper = false;
    }
    if (remote) {
      site.m_rmtLat = 45.6;
      site.m_rmtLon = 7.3;
      site.m_rmtHxCoil = "R1";
      site.m_rmtHyCoil = "R2";
    }
    f.doc.Work().SetSites({site});
    f.ui.answers = {MsgResult::Yes};
    f.doc.Execute(Cmd::EnableAllFreqs);
    EXPECT_EQ(f.ui.messages.size(), 1u);  // the question alone: there is no tipper point to name
    for (const CMtFreq& r : f.doc.Sites()[0].m_freqs) {
      EXPECT_FALSE(r.HasTipper());
      EXPECT_FALSE(r.m_bTipper);
      EXPECT_TRUE(r.m_bRhoX && r.m_bRhoY && r.m_bPhsX && r.m_bPhsY);
    }

    f.doc.ShowMode(DisplayMode::TipperCurves);
    f.host.Draw();
    for (const CPlotFrame& frame : f.doc.m_tipperPlot.m_frames) {
      for (const PlotCurve& curve : frame.m_curves) EXPECT_TRUE(curve.empty());
    }
    f.doc.ShowMode(DisplayMode::TipperPolars);
    f.host.Draw();
    EXPECT_TRUE(f.doc.m_polarPlot.m_diagrams.empty());

    const std::filesystem::path out = f.dir.path() / "out";
    std::filesystem::create_directories(out);
    f.ui.folders = {out.string()};
    f.doc.Execute(Cmd::ExportEdi);
    const std::string text = zr7test::ReadFileBytes(out / "F4.EDI").value_or("");
    EXPECT_NE(text.find(remote ? "MAXMEAS=6\r\n" : "MAXMEAS=4\r\n"), std::string::npos);
    EXPECT_EQ(text.find("CHTYPE=HZ"), std::string::npos);
    CMtStn back;
    std::vector<std::string> warnings;
    ASSERT_EQ(ImportEdiFile((out / "F4.EDI").string(), 50.0, back, warnings), "");
    ASSERT_EQ(back.m_freqs.size(), 3u);
    for (const CMtFreq& r : back.m_freqs) {
      EXPECT_FALSE(r.HasTipper());
      EXPECT_FALSE(r.m_bTipper);
      EXPECT_TRUE(r.m_bRhoX && r.m_bRhoY);
    }
    if (remote) {
      EXPECT_EQ(back.m_rmtHxCoil, "R1");
    }
  }
}

}  // namespace
