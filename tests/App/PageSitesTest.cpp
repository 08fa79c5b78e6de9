// Pages that show a site keep its index in the document's site list: they
// survive the list moving to new storage when it grows, and follow their
// site when another site is deleted, or let go of it when it is deleted
// itself. Each page's clicks reach the right record, and no record of a site
// that is gone, nor of the project shown before "Close", an opened project
// or an import.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "App/core/CommandIds.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/ParNoisePlot.h"
#include "libprs/plot/PolarPlot.h"
#include "libprs/plot/ProfileLine.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TipperPlot.h"
#include "platform/archive/Archive.h"
#include "support/DocTestKit.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"

namespace {

using plottest::PointPixel;
using plottest::Z45;

constexpr DcRect kPage{0, 0, 1600, 1000};

// A site on a north-south line at lat with three stacked records (100, 50
// and 25 Hz) and a file group holding three segments of differing
// resistivity at 100 Hz, so that every page has points and the stack page
// something to restack.
CMtStn PageSite(const std::string& name, double lat) {
  CMtStn site = MakeSite(name, lat, 7.25, 3);
  site.m_startTime = 1700000000;
  for (CMtFreq& r : site.m_freqs) {
    r.m_crossPow = plottest::ModelStack({.zxy = Z45(100, r.m_freq), .zyx = -Z45(25, r.m_freq), .tx = {0.3, 0.1}});
  }
  MtFileGroup group;
  group.local.m_path = "/data/" + name + "/g0.TS";
  group.local.m_sampleRate = 6000;
  group.local.m_nrec = 30;
  group.local.m_startTime = site.m_startTime;
  CFreqSegments set{100.0, {}};
  for (int k = 0; k < 3; ++k) {
    set.m_segments.push_back(plottest::ModelStack({.zxy = Z45(10.0 * (k + 1), 100), .zyx = -Z45(40.0, 100)}));
  }
  group.segments = {set};
  site.m_fileGroups = {group};
  return site;
}

// A parallel-noise test of one frequency whose Ex-Ey noise has a value.
CParNoise ParTest(const std::string& id) {
  CParNoise test = MakeParTest(id);
  test.m_exDipole = 50.0;
  return test;
}

// Every site as its project bytes: what a click may have changed.
std::vector<std::string> SiteBytes(const CZr7ProDoc& doc) {
  std::vector<std::string> bytes;
  for (CMtStn site : doc.Sites()) {
    std::ostringstream out;
    CArchive ar(out);
    site.Serialize(ar);
    bytes.push_back(out.str());
  }
  return bytes;
}

// The sites whose bytes differ.
std::vector<size_t> Changed(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<size_t> changed;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i] != after[i]) changed.push_back(i);
  }
  return changed;
}

struct PageCase {
  const char* name;
  // Fills and draws the page for the current site, as the view does; returns
  // the pixel of the site's first point (or marker).
  std::function<DcPoint(CZr7ProDoc&, RecordingDc&)> show;
  // The index the page holds for the shown site; none for a page that finds
  // its sites by position.
  std::function<int32_t(const CZr7ProDoc&)> pageSite;
  // An edit click on a pixel; none for a page without.
  std::function<void(CZr7ProDoc&, RecordingDc&, DcPoint)> click;
};

const std::vector<PageCase>& PageCases() {
  static const std::vector<PageCase> cases = {
      {"site curves",
       [](CZr7ProDoc& d, RecordingDc& dc) {
         CMtCurvePlot& page = d.m_curvePlot;
         EXPECT_TRUE(page.Fill(d.Sites(), d.CurStn(), "t", ImpRefType{2}, false, false, TeTmMode{0}));
         page.SetRange(1, 100000, 1, 1000, -180, 90, 1, 100000, 0.0001, 10000, true);
         page.Draw(dc, kPage);
         return PointPixel(page.m_frames[CMtCurvePlot::kRho], 0, 0);
       },
       [](const CZr7ProDoc& d) { return d.m_curvePlot.m_siteIndex; },
       [](CZr7ProDoc& d, RecordingDc& dc, DcPoint p) {
         d.Work().EditSites([&](std::vector<CMtStn>& sites) { d.m_curvePlot.OnLButtonDown(dc, p, sites); });
       }},
      {"impedance polars",
       [](CZr7ProDoc& d, RecordingDc& dc) {
         EXPECT_TRUE(d.m_polarPlot.Fill(d.Sites(), d.CurStn(), "t", ImpRefType{2}, false));
         d.m_polarPlot.DrawImpedance(dc, kPage);
         return DcPoint{};
       },
       [](const CZr7ProDoc& d) { return d.m_polarPlot.m_siteIndex; }, nullptr},
      {"tipper curves",
       [](CZr7ProDoc& d, RecordingDc& dc) {
         EXPECT_TRUE(d.m_tipperPlot.Fill(d.Sites(), d.CurStn(), "t", ImpRefType{2}));
         d.m_tipperPlot.SetRange(1, 100000, true, 0, 1);
         d.m_tipperPlot.Draw(dc, kPage);
         return PointPixel(d.m_tipperPlot.m_frames[CTipperPlot::kMagnitude], 0, 0);
       },
       [](const CZr7ProDoc& d) { return d.m_tipperPlot.m_siteIndex; },
       [](CZr7ProDoc& d, RecordingDc& dc, DcPoint p) {
         d.Work().EditSites([&](std::vector<CMtStn>& sites) { d.m_tipperPlot.OnLButtonDown(dc, p, sites); });
       }},
      {"multi-site resistivity",
       [](CZr7ProDoc& d, RecordingDc& dc) {
         CMultiSitePlot& page = d.m_multiPlot;
         page.m_layout = 2;  // 2 x 2: the current site, the second, stands top right
         EXPECT_TRUE(page.Fill(d.Sites(), CMultiSitePlot::kRho, false, true));
         page.m_xMin = 1;
         page.m_xMax = 100000;
         page.m_yMin = 1;
         page.m_yMax = 1000;
         page.Draw(dc, kPage);
         return PointPixel(page.m_rows.at(0).at(1), 0, 0);
       },
       // (-1 also once the page holds no site at all.)
       [](const CZr7ProDoc& d) { return d.m_multiPlot.m_siteIndex.size() > 1 ? d.m_multiPlot.m_siteIndex[1] : -1; },
       [](CZr7ProDoc& d, RecordingDc& dc, DcPoint p) {
         d.Work().EditSites(
             [&](std::vector<CMtStn>& sites) { d.m_multiPlot.OnLButtonDown(dc, p, CMultiSitePlot::kRho, sites); });
       }},
      {"stack editing",
       [](CZr7ProDoc& d, RecordingDc& dc) {
         d.Work().EditSites(
             [&](std::vector<CMtStn>& sites) { EXPECT_TRUE(d.m_stackPlot.Load(sites, d.CurStn(), 100.0)); });
         d.m_stackPlot.Draw(dc, kPage, d.Sites(), 1, 1000, true);
         return PointPixel(d.m_stackPlot.m_frames[CStackPlot::kRho], 0, 0);
       },
       [](const CZr7ProDoc& d) { return d.m_stackPlot.m_siteIndex; },
       [](CZr7ProDoc& d, RecordingDc& dc, DcPoint p) {
         // Segment 0 is rejected (or kept again) and the frequency restacked.
         d.m_stackPlot.OnRButtonDown(dc, p, d.Sites());
         // Refused once the page's site is gone: the test checks the sites.
         d.Work().EditSites([&](std::vector<CMtStn>& sites) { (void)d.m_stackPlot.Restack(sites); });
       }},
      {"site map",
       [](CZr7ProDoc& d, RecordingDc& dc) {
         d.Work().EditSites([&](std::vector<CMtStn>& sites) { CalcProfileLine(sites, d.m_siteMap); });
         d.m_siteMap.Prepare(dc, kPage);
         d.m_siteMap.Draw(dc, d.Sites(), 2, d.CurStn());
         const CMtStn& shown = d.Sites()[static_cast<size_t>(d.CurStn())];
         DcPoint marker;
         d.m_siteMap.WorldToScreen(shown.m_planeX, shown.m_planeY, marker);
         return marker;
       },
       nullptr,
       [](CZr7ProDoc& d, RecordingDc&, DcPoint p) {
         d.Work().EditSites([&](std::vector<CMtStn>& sites) { d.m_siteMap.HitTest(p, sites, true); });
       }},
  };
  return cases;
}

TEST(PageSites, PagesSurviveAGrowingListAndDeletedSites) {
  for (const PageCase& c : PageCases()) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    CZr7ProDoc& d = f.doc;
    d.Work().SetSites({PageSite("A", 45.0), PageSite("B", 45.01), PageSite("C", 45.02)});
    d.OnSitesChanged();  // the profile order, south to north
    ASSERT_EQ(d.Sites()[1].m_siteName, "B");
    d.Work().SelectStn(1);
    RecordingDc dc;
    const DcPoint point = c.show(d, dc);

    // The list grows past its capacity: every site moves to new storage.
    const size_t capacity = d.Sites().capacity();
    while (d.Sites().size() <= capacity) {
      d.Work().AddSite(PageSite("X" + std::to_string(d.Sites().size()), 46.0 + 0.01 * d.Sites().size()));
    }
    if (c.pageSite) {
      EXPECT_EQ(c.pageSite(d), 1);
    }
    std::vector<std::string> before = SiteBytes(d);
    if (c.click) {
      c.click(d, dc, point);
      EXPECT_EQ(Changed(before, SiteBytes(d)), (std::vector<size_t>{1}));
    }

    // A site before it is deleted: the page follows its site.
    ASSERT_TRUE(d.EraseSite(0));
    if (c.pageSite) {
      EXPECT_EQ(c.pageSite(d), 0);
    }
    before = SiteBytes(d);
    if (c.click) {
      c.click(d, dc, point);
      EXPECT_EQ(Changed(before, SiteBytes(d)), (std::vector<size_t>{0}));
    }

    // Its own site is deleted: the page lets go of it, and its clicks reach
    // no other site.
    ASSERT_TRUE(d.EraseSite(0));
    if (!c.pageSite) continue;
    EXPECT_EQ(c.pageSite(d), -1);
    before = SiteBytes(d);
    if (c.click) c.click(d, dc, point);
    EXPECT_EQ(SiteBytes(d), before);
  }
}

// After "Close", an opened project or an import, no page holds a site of
// the project shown before: a click where its site was changes nothing, and
// shown again the page takes the current site of the project in hand.
TEST(PageSites, PagesLetGoOfTheProjectShownBefore) {
  enum class Road { Close, Open, Import };
  const std::vector<CMtStn> next = {PageSite("N1", 46.0), PageSite("N2", 46.01), PageSite("N3", 46.02)};
  zr7test::TempDir files;
  {
    DocFixture source;
    source.doc.Work().SetSites(next);
    ASSERT_TRUE(source.doc.OnSaveDocument((files.path() / "next.Zr7").string()));
    ASSERT_TRUE(ExportEdiFiles(next, files.path().string()).empty());
  }
  for (const PageCase& c : PageCases()) {
    for (const Road road : {Road::Close, Road::Open, Road::Import}) {
      // Imported sites keep no segments to edit.
      if (road == Road::Import && std::string(c.name) == "stack editing") continue;
      SCOPED_TRACE(testing::Message() << c.name << ", road " << static_cast<int>(road));
      DocFixture f;
      CZr7ProDoc& d = f.doc;
      d.Work().SetSites({PageSite("A", 45.0), PageSite("B", 45.01), PageSite("C", 45.02)});
      d.OnSitesChanged();
      d.Work().SelectStn(1);
      RecordingDc dc;
      const DcPoint point = c.show(d, dc);
      d.SetModifiedFlag(false);
      switch (road) {
        case Road::Close:
          d.Execute(Cmd::Close);
          d.Work().SetSites(next);  // as the processing adds them
          d.OnSitesChanged();
          break;
        case Road::Open:
          ASSERT_TRUE(d.OpenDocumentFile((files.path() / "next.Zr7").string()));
          break;
        case Road::Import:
          f.ui.openFiles.push_back({(files.path() / "N1.EDI").string(), (files.path() / "N2.EDI").string(),
                                    (files.path() / "N3.EDI").string()});
          d.Execute(Cmd::ImportEdi);
          break;
      }
      ASSERT_EQ(d.Sites().size(), 3u);
      ASSERT_EQ(d.Sites()[0].m_siteName, "N1");
      if (c.pageSite) {
        EXPECT_EQ(c.pageSite(d), -1);
      }
      std::vector<std::string> before = SiteBytes(d);
      if (c.click) {
        c.click(d, dc, point);
        EXPECT_EQ(SiteBytes(d), before);
      }
      d.Work().SelectStn(1);
      RecordingDc again;
      const DcPoint shown = c.show(d, again);
      if (c.pageSite) {
        EXPECT_EQ(c.pageSite(d), 1);
      }
      before = SiteBytes(d);
      if (c.click) {
        c.click(d, again, shown);
        EXPECT_EQ(Changed(before, SiteBytes(d)), (std::vector<size_t>{1}));
      }
    }
  }
}

TEST(PageSites, TheParallelNoisePageSurvivesAGrowingListAndADeletedTest) {
  DocFixture f;
  CZr7ProDoc& d = f.doc;
  d.Work().SetParTests({ParTest("P0"), ParTest("P1")});
  d.Work().SelectPar(1);
  CParNoisePlot& page = d.m_parPlot;
  RecordingDc dc;
  ASSERT_TRUE(page.Fill(d.ParTests(), d.CurPar()));
  page.SetRange(1, 100000, 1, 1000000, false);
  page.Draw(dc, kPage);
  const DcPoint point = PointPixel(page.m_frames[0], 0, 0);
  const auto enabled = [&d](size_t test) { return d.ParTests()[test].m_freqMap.begin()->second[0].m_enabled; };

  const size_t capacity = d.ParTests().capacity();
  while (d.ParTests().size() <= capacity) d.Work().AddParTest(ParTest("X"));
  d.Work().EditParTests([&](std::vector<CParNoise>& tests) { page.OnLButtonDown(dc, point, tests); });
  EXPECT_FALSE(enabled(1));
  EXPECT_TRUE(enabled(0));

  // The list dialog deletes the shown test: the page lets go of its test.
  CParNoiseListDlg dlg(d);
  dlg.m_nCurItem = 1;
  dlg.OnInitDialog();
  f.ui.answers = {MsgResult::Yes};
  dlg.OnDeleteTest();
  ASSERT_EQ(d.ParTests()[1].m_siteName, "X");
  EXPECT_EQ(page.m_testIndex, -1);
  const bool first = enabled(0);
  d.Work().EditParTests([&](std::vector<CParNoise>& tests) { page.OnLButtonDown(dc, point, tests); });
  EXPECT_EQ(enabled(0), first);
  EXPECT_TRUE(enabled(1));
}

}  // namespace
