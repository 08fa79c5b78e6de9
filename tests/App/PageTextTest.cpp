// The pages read cleanly at the window sizes of a laptop: no title, legend,
// tick label or axis title of a page overlaps another text of that page, and
// no text is smaller than the eye reads on a laptop screen. Every page is
// drawn into the recording device context at each size; the boxes of its
// texts are compared pairwise and the height of each text's characters is
// checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "App/core/Zr7ProView.h"
#include "ViewTestKit.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TsPlot.h"
#include "support/DocTestKit.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"
#include "support/SynthSite.h"
#include "tools/tsgen/Content.h"
#include "tools/tsgen/TsWriter.h"

namespace {

using plottest::cd;

// A processed site of the demo's kind: 24 frequencies from 1000 Hz down,
// each with a stack of a two-mode earth and a small tipper, the electric
// amplitudes a few thousand times the magnetic ones as a real recording
// has them.
CMtStn DemoSite(const std::string& name, double lat) {
  CMtStn site = MakeSite(name, lat, 7.25, 24);
  site.m_impRefType = ImpRefType{1};
  site.m_tipRefType = ImpRefType{2};
  site.m_exDipole = 80.0;
  site.m_eyDipole = 80.0;
  for (size_t k = 0; k < site.m_freqs.size(); ++k) {
    CMtFreq& r = site.m_freqs[k];
    const double f = 1000.0 / std::pow(1.5, static_cast<double>(k));
    r.m_freq = f;
    r.m_crossPow = plottest::ModelStack({.zxy = 50.0 * plottest::Z45(100.0, f),
                                         .zyx = -50.0 * plottest::Z45(1000.0, f),
                                         .tx = cd(0.1, -0.05),
                                         .ty = cd(-0.08, 0.04),
                                         .exNoise = cd(0.01, 0.0),
                                         .hzNoise = cd(0.001, 0.0)});
  }
  return site;
}

using synth::SiteWithSegments;

// The frequency of the site's stack with the most segments.
double FullestStack(const CMtStn& site) {
  double freq = 0.0;
  size_t most = 0;
  for (const MtFileGroup& g : site.m_fileGroups) {
    for (const CFreqSegments& set : g.segments) {
      if (set.m_segments.size() > most) {
        most = set.m_segments.size();
        freq = set.m_freq;
      }
    }
  }
  return freq;
}

// A TS file as the box writes it in the field: five channels at 2400 Hz,
// records of one second, each channel a few sinusoids of the kind a
// magnetotelluric recording shows, with the power line on top.
std::string WriteFieldTsFile(const std::filesystem::path& dir) {
  tsgen::Head head;
  head.serial = 1001;
  head.year = 2026;
  head.month = 6;
  head.day = 14;
  head.hour = 9;
  head.channels = 5;
  head.sampleRate = 2400;
  head.samplesPerRecord = 2400;
  head.site = "A01";
  head.latitude = 45.5F;
  head.longitude = 7.25F;
  tsgen::FileSpec spec = tsgen::MakeFileSpec(head, 4);
  tsgen::SineContent content({{3.0, 120.0, 0.0}, {50.0, 35.0, 20.0}, {170.0, 4.0, 60.0}});
  const std::filesystem::path path = dir / "100120260614090.TS3";
  EXPECT_EQ(tsgen::WriteTsFile(path, spec, content), "");
  return path.string();
}

// Every pair of texts whose boxes share at least one pixel, as a message.
std::string Overlaps(const RecordingDc& dc) {
  const std::vector<RecordingDc::Text> texts = dc.TextBoxes();
  std::string found;
  const auto meet = [](const DcRect& a, const DcRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) {
      if (!meet(texts[i].box, texts[j].box)) continue;
      const auto box = [](const DcRect& r) {
        return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + ")";
      };
      found += "\"" + texts[i].text + "\" " + box(texts[i].box) + " meets \"" + texts[j].text + "\" " +
               box(texts[j].box) + "\n";
    }
  }
  return found;
}

// Every page of the view, with the multi-site page in its largest layouts.
struct Page {
  const char* name;
  int mode;
  TsViewKind tsView = TsViewKind::Time;  // of the time-series page
  int layout = 2;  // of the multi-site pages: 2 x 2, 4 x 4 (6) or 6 x 6 (10) frames
};
const Page kPages[] = {
    {"site curves", 0},      {"tipper curves", 2},    {"multi-site resistivity", 4},
    {"multi-site resistivity 4 x 4", 4, TsViewKind::Time, 6},
    {"multi-site resistivity 6 x 6", 4, TsViewKind::Time, 10},
    {"multi-site phase", 5}, {"multi-site Bostick", 6}, {"multi-site Bostick 6 x 6", 6, TsViewKind::Time, 10},
    {"multi-site strike", 7}, {"multi-site strike 4 x 4", 7, TsViewKind::Time, 6},
    {"site map", 9},         {"static shift", 100},   {"impedance polars", 1},
    {"tipper polars", 3},    {"EMAP section", 8},     {"phase response", 25},
    {"parallel noise", 11},  {"short-circuit noise", 12}, {"time series", 10},
    {"time-series spectra", 10, TsViewKind::Spectrum}, {"stack editing", 200},
};

// The view of a document of the demo's kind showing the page, drawn into
// the fixture's recording context in a client area of the given size.
void DrawPage(ViewFixture& f, const Page& page, const DcRect& client) {
  f.doc.Work().SetSites({DemoSite("A01", 45.5), DemoSite("A02", 45.505), DemoSite("A03", 45.51)});
  if (page.mode == 100) {
    // The static-shift page after a correction: both references and
    // factors, so all four legends are shown.
    f.doc.m_ssRef0 = {0.0, 550.0, 1100.0};
    f.doc.m_ssRef1 = {100.0, 120.0, 110.0};
    f.doc.m_ssRef2 = {1000.0, 900.0, 950.0};
    f.doc.Work().EditSites([&](std::vector<CMtStn>& sites) {
      for (CMtStn& s : sites) {
        s.m_staticShift = {1.2, 0.9, 100.0, 1000.0, 110.0, 950.0};
      }
    });
  }
  f.doc.Work().SetParTests({MakeParTest("P1")});
  f.doc.Work().SetShortTests({MakeSite("S1", 45.5, 7.25, 24)});
  f.doc.m_nDisplayMode = DisplayMode{page.mode};
  f.doc.m_multiPlot.m_layout = page.layout;
  if (page.mode == 10) {
    // Opened as "Open TS File..." does, on its first record.
    f.ui.openFiles.push_back({WriteFieldTsFile(f.dir.path())});
    f.view.OnOpenTsFile();
    ASSERT_EQ(ToInt(f.doc.m_nDisplayMode), 10);
    f.doc.m_tsPlot.m_viewKind = page.tsView;
  } else if (page.mode == 200) {
    // The stack of the site's fullest segment set, as a Ctrl+click on
    // its resistivity point loads it.
    f.doc.Work().SetSites({SiteWithSegments()});
    bool loaded = false;
    f.doc.Work().EditSites(
        [&](std::vector<CMtStn>& sites) { loaded = f.doc.m_stackPlot.Load(sites, 0, FullestStack(sites[0])); });
    ASSERT_TRUE(loaded);
  }
  f.doc.UpdateAllViews();  // as after a command
  f.host.client = client;
  f.host.Draw();
}

TEST(PageText, NoTwoTextsOfAPageOverlapAtLaptopSizes) {
  // The client area of the main window at the smallest and largest laptop
  // screens and one between: the screen less the frame, menu, tool bars and
  // status bar.
  const DcRect sizes[] = {{0, 0, 1280, 690}, {0, 0, 1440, 780}, {0, 0, 1920, 970}};
  for (const Page& page : kPages) {
    for (const DcRect& client : sizes) {
      SCOPED_TRACE(testing::Message() << page.name << " at " << client.right << "x" << client.bottom);
      ViewFixture f;
      DrawPage(f, page, client);
      ASSERT_FALSE(f.host.page.TextBoxes().empty());
      EXPECT_EQ(Overlaps(f.host.page), "");
    }
  }
}

TEST(PageText, EveryTextIsReadableAndEverySymbolSeen) {
  // Windows of 1280 x 800 and 1920 x 1080: every text of every page has
  // characters at least 9 pixels high (readable at 96 dpi); a frame too
  // small for its labels draws fewer of them, never smaller ones. Every
  // data symbol of a curve is at least 4 pixels across.
  for (const Page& page : kPages) {
    for (const DcRect& client : {DcRect{0, 0, 1280, 800}, DcRect{0, 0, 1920, 1080}}) {
      SCOPED_TRACE(testing::Message() << page.name << " at " << client.right << "x" << client.bottom);
      ViewFixture f;
      DrawPage(f, page, client);
      int texts = 0;
      for (const DcRecord& r : f.host.page.Records()) {
        if (r.op == DcOp::TextOut || r.op == DcOp::DrawText) {
          if (r.text.find_first_not_of(' ') == std::string::npos) continue;
          ++texts;
          const DcTextMetrics m = RecordingDc::ModelMetrics(r.deviceFont.height);
          EXPECT_GE(m.height - m.internalLeading, 9) << "\"" << r.text << "\"";
        }
        // A curve's symbol: a small figure filled in a curve colour or the
        // grey of a disabled point, outlined in the same colour.
        const bool figure = r.op == DcOp::Rectangle || r.op == DcOp::Ellipse || r.op == DcOp::Polygon;
        const bool curveColour = std::find(g_plotColours.begin(), g_plotColours.end(), r.brush.color) !=
                                     g_plotColours.end() || r.brush.color == g_disabledColour;
        if (!figure || r.brush.style != DcBrushStyle::Solid || !curveColour || r.pen.color != r.brush.color) continue;
        int left = r.device[0].x, right = left, top = r.device[0].y, bottom = top;
        for (const DcPoint& p : r.device) {
          left = std::min(left, p.x);
          right = std::max(right, p.x);
          top = std::min(top, p.y);
          bottom = std::max(bottom, p.y);
        }
        if (right - left > 40 || bottom - top > 40) continue;  // a colour bar's box, not a symbol
        EXPECT_GE(std::max(right - left, bottom - top), 4) << "a symbol at " << left << "," << top;
      }
      EXPECT_GT(texts, 0);
    }
  }
}

}  // namespace
