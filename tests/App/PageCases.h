// The pages of the whole-page tests: every page of the view, the multi-site
// pages in their 4 x 4 and 6 x 6 layouts, and the pages of a dense 36-site
// profile, each with the data it is drawn from; and the checks both
// whole-page test programs make of what a page drew:
//  - no two texts overprint each other;
//  - every text stays within its frame's cell (no title wider or taller than
//    its frame) and within the window;
//  - every point beyond a fixed range is marked on the edge it lies past,
//    and a frame none of whose points lies within the ranges says so.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "App/core/DisplayMode.h"
#include "App/core/Zr7ProDoc.h"
#include "App/core/Zr7ProView.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/ParNoisePlot.h"
#include "libprs/plot/PhaseRespPlot.h"
#include "libprs/plot/ShortNoisePlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TipperPlot.h"
#include "libprs/plot/TsPlot.h"
#include "support/DocTestKit.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"
#include "support/SynthSite.h"
#include "tools/tsgen/Content.h"
#include "tools/tsgen/TsWriter.h"

namespace pagecases {

using plottest::cd;

// The sites a page shows: the demo's three, or a profile of 36 sites 200 m
// apart, as dense as a survey line gets.
enum class Survey { Demo, Profile36 };

struct Page {
  const char* name;
  DisplayMode mode;
  int layout = 2;  // of the multi-site pages: 2 x 2, 4 x 4 (6) or 6 x 6 (10) frames
  TsViewKind tsView = TsViewKind::Time;  // of the time-series page
  Survey survey = Survey::Demo;
};

inline const Page kPages[] = {
    {"site curves", DisplayMode::SiteCurves},
    {"tipper curves", DisplayMode::TipperCurves},
    {"multi-site resistivity", DisplayMode::MultiRho},
    {"multi-site resistivity 4 x 4", DisplayMode::MultiRho, 6},
    {"multi-site phase", DisplayMode::MultiPhase},
    {"multi-site Bostick", DisplayMode::MultiBostick},
    {"multi-site strike", DisplayMode::MultiStrike},
    {"multi-site strike 4 x 4", DisplayMode::MultiStrike, 6},
    {"site map", DisplayMode::SiteMap},
    {"static shift", DisplayMode::StaticShiftRef},
    {"impedance polars", DisplayMode::ImpedancePolars},
    {"tipper polars", DisplayMode::TipperPolars},
    {"EMAP section", DisplayMode::EmapSection},
    {"phase response", DisplayMode::PhaseResponse},
    {"parallel noise", DisplayMode::ParNoise},
    {"short-circuit noise", DisplayMode::ShortNoise},
    {"time series", DisplayMode::TimeSeries},
    {"time-series spectra", DisplayMode::TimeSeries, 2, TsViewKind::Spectrum},
    {"stack editing", DisplayMode::StackEdit},
    {"36-site resistivity 4 x 4", DisplayMode::MultiRho, 6, TsViewKind::Time, Survey::Profile36},
    {"36-site strike 6 x 6", DisplayMode::MultiStrike, 10, TsViewKind::Time, Survey::Profile36},
    {"36-site resistivity 6 x 6", DisplayMode::MultiRho, 10, TsViewKind::Time, Survey::Profile36},
    {"36-site phase 6 x 6", DisplayMode::MultiPhase, 10, TsViewKind::Time, Survey::Profile36},
    {"36-site map", DisplayMode::SiteMap, 2, TsViewKind::Time, Survey::Profile36},
    {"36-site EMAP section", DisplayMode::EmapSection, 2, TsViewKind::Time, Survey::Profile36},
};

// The client areas of the main window on laptop screens of 1280 x 800,
// 1440 x 900 and 1920 x 1080: the screen less the frame, menu, tool bars
// and status bar.
inline const DcRect kClientSizes[] = {{0, 0, 1280, 690}, {0, 0, 1440, 780}, {0, 0, 1920, 970}};

// A page as a test's parameter prints by its name.
inline void PrintTo(const Page& page, std::ostream* os) { *os << page.name; }

// A test name made of a page's name and a width.
inline std::string CaseName(const Page& page, int width) {
  std::string name = page.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name + "_" + std::to_string(width);
}

// A processed site of the demo's kind: 24 frequencies from 1000 Hz down,
// each with a stack of a two-mode earth and a small tipper, the electric
// amplitudes a few thousand times the magnetic ones as a real recording
// has them.
inline CMtStn DemoSite(const std::string& name, double lat) {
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

// The demo's three sites, made from a site of the test's choice.
inline std::vector<CMtStn> ThreeSites(const CMtStn& site) {
  std::vector<CMtStn> sites(3, site);
  for (size_t k = 0; k < sites.size(); ++k) {
    sites[k].m_siteName = "A0" + std::to_string(k + 1);
    sites[k].m_lat = 45.5 + 0.005 * static_cast<double>(k);
  }
  return sites;
}

// The frequency of the site's stack with the most segments.
inline double FullestStack(const CMtStn& site) {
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
inline std::string WriteFieldTsFile(const std::filesystem::path& dir) {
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

// The sites of the page's survey, each a copy of site: the demo's three, or
// the 36 of the profile; the stack page's one site with its segments.
inline std::vector<CMtStn> SurveySites(const Page& page, const CMtStn& site) {
  if (page.mode == DisplayMode::StackEdit) return {synth::SiteWithSegments()};
  if (page.survey == Survey::Demo) return ThreeSites(site);
  std::vector<CMtStn> sites(36, site);
  for (size_t k = 0; k < sites.size(); ++k) {
    sites[k].m_siteName = "P" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1);
    sites[k].m_lat = 45.5 + 200.0 * static_cast<double>(k) / 111132.0;
  }
  return sites;
}

// Fills the document with the page's project: its survey's sites
// (SurveySites), for the static-shift reference with their factors after a
// correction.
inline void FillProject(CZr7ProDoc& doc, const Page& page, const CMtStn& site) {
  std::vector<CMtStn> sites = SurveySites(page, site);
  if (page.mode == DisplayMode::StaticShiftRef) {
    for (CMtStn& s : sites) s.m_staticShift = {1.2, 0.9, 100.0, 1000.0, 110.0, 950.0};
  }
  doc.Work().SetSites(sites);
}

// Goes to the page as a user does with the project in the document: a
// parallel-noise test and a short-circuit test whose densities lie far
// above the default range (a test of a box whose inputs were not shorted)
// processed, and what the page needs beyond: the time series opened (the
// file written into tsDir), the stack loaded, the static-shift reference
// curves of a correction. The page is then shown as after a command.
inline void GoToPage(DocFixture& f, CZr7ProView& view, const Page& page, const std::filesystem::path& tsDir) {
  CZr7ProDoc& doc = f.doc;
  if (page.mode == DisplayMode::StaticShiftRef) {
    // After a correction: both references and factors, all four legends shown.
    doc.m_ssRef0 = {0.0, 550.0, 1100.0};
    doc.m_ssRef1 = {100.0, 120.0, 110.0};
    doc.m_ssRef2 = {1000.0, 900.0, 950.0};
  }
  doc.Work().SetParTests({MakeParTest("P1")});
  CMtStn shorted = DemoSite("S1", 45.5);
  shorted.m_eGain = 10;
  shorted.m_hGain = 2;
  doc.Work().SetShortTests({shorted});
  doc.m_nDisplayMode = page.mode;
  doc.m_multiPlot.m_layout = page.layout;
  if (page.mode == DisplayMode::TimeSeries) {
    // Opened as "Open TS File..." does, on its first record.
    f.ui.openFiles.push_back({WriteFieldTsFile(tsDir)});
    view.OnOpenTsFile();
    ASSERT_EQ(doc.m_nDisplayMode, DisplayMode::TimeSeries);
    doc.m_tsPlot.m_viewKind = page.tsView;
  } else if (page.mode == DisplayMode::StackEdit) {
    // The stack of the site's fullest segment set, as a Ctrl+click on its
    // resistivity point loads it.
    bool loaded = false;
    doc.Work().EditSites(
        [&](std::vector<CMtStn>& sites) { loaded = doc.m_stackPlot.Load(sites, 0, FullestStack(sites[0])); });
    ASSERT_TRUE(loaded);
  }
  doc.UpdateAllViews();  // as after a command
}

// Fills the document for the page (FillProject) and goes to it (GoToPage).
inline void ShowPage(DocFixture& f, CZr7ProView& view, const Page& page, const CMtStn& site) {
  FillProject(f.doc, page, site);
  GoToPage(f, view, page, f.dir.path());
}

// The graph frames the page of the mode drew in the client area (frames
// without curves draw nothing).
inline std::vector<const CPlotFrame*> DrawnFrames(const CZr7ProDoc& doc, DisplayMode mode, const DcRect& client) {
  std::vector<const CPlotFrame*> all;
  const auto add = [&all](const auto& frames) {
    for (const CPlotFrame& f : frames) all.push_back(&f);
  };
  switch (mode) {
    case DisplayMode::SiteCurves: add(doc.m_curvePlot.m_frames); break;
    case DisplayMode::TipperCurves: add(doc.m_tipperPlot.m_frames); break;
    case DisplayMode::MultiRho:
    case DisplayMode::MultiPhase:
    case DisplayMode::MultiBostick:
    case DisplayMode::MultiStrike:
      for (const auto& row : doc.m_multiPlot.m_rows) add(row);
      break;
    case DisplayMode::ParNoise: add(doc.m_parPlot.m_frames); break;
    case DisplayMode::ShortNoise: add(doc.m_shortPlot.m_frames); break;
    case DisplayMode::PhaseResponse: add(doc.m_phasePlot.m_frames); break;
    case DisplayMode::StaticShiftRef: all.push_back(&doc.m_ssFrame); break;
    case DisplayMode::StackEdit: add(doc.m_stackPlot.m_frames); break;
    default: break;
  }
  std::vector<const CPlotFrame*> drawn;
  for (const CPlotFrame* f : all) {
    const DcRect& cell = f->m_rcCell;
    const bool inClient = cell.left >= client.left && cell.right <= client.right && cell.top >= client.top &&
                          cell.bottom <= client.bottom && cell.Width() > 0 && cell.Height() > 0;
    if (!f->m_curves.empty() && inClient) drawn.push_back(f);
  }
  return drawn;
}

inline std::string BoxText(const DcRect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// The texts among the records (non-blank ones) with their boxes.
inline std::vector<RecordingDc::Text> Texts(const std::vector<DcRecord>& records) {
  std::vector<RecordingDc::Text> found;
  for (const DcRecord& r : records) {
    if (r.op != DcOp::TextOut && r.op != DcOp::DrawText) continue;
    if (r.text.find_first_not_of(' ') == std::string::npos) continue;
    found.push_back({r.text, RecordingDc::TextBox(r)});
  }
  return found;
}

// Every pair of texts whose boxes share at least one pixel, as a message.
inline std::string Overlaps(const std::vector<RecordingDc::Text>& texts) {
  std::string found;
  const auto meet = [](const DcRect& a, const DcRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    for (size_t j = i + 1; j < texts.size(); ++j) {
      if (!meet(texts[i].box, texts[j].box)) continue;
      found += "\"" + texts[i].text + "\" " + BoxText(texts[i].box) + " meets \"" + texts[j].text + "\" " +
               BoxText(texts[j].box) + "\n";
    }
  }
  return found;
}

// Every text that leaves the cell of the frame it belongs to (the frame
// whose cell holds the point it is drawn from; the column of a compact
// frame, whose labels on the edges it shares reach into its neighbours),
// or, belonging to no frame (or one of the page's own, pageTexts, as the
// titles a multi-site page gives once along its frames), the client area;
// and every text that reads as a negative zero. As a message.
inline std::string TextsOutOfPlace(const std::vector<DcRecord>& records, const std::vector<const CPlotFrame*>& frames,
                                   const DcRect& client, const std::vector<std::string>& pageTexts = {}) {
  std::string found;
  const auto within = [](const DcRect& inner, const DcRect& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
  };
  for (const DcRecord& r : records) {
    if (r.op != DcOp::TextOut && r.op != DcOp::DrawText) continue;
    if (r.text.find_first_not_of(' ') == std::string::npos) continue;
    const DcRect box = RecordingDc::TextBox(r);
    if (r.text[0] == '-' && r.text.find_first_not_of("0.", 1) == std::string::npos) {
      found += "\"" + r.text + "\" " + BoxText(box) + " reads as a negative zero\n";
    }
    const DcPoint from = r.op == DcOp::TextOut ? r.device[0]
                                               : DcPoint{(r.device[0].x + r.device[1].x) / 2,
                                                         (r.device[0].y + r.device[1].y) / 2};
    const CPlotFrame* owner = nullptr;
    const bool page = std::find(pageTexts.begin(), pageTexts.end(), r.text) != pageTexts.end();
    for (const CPlotFrame* f : frames) {
      if (f->m_rcCell.Contains(from) && !page) owner = f;
    }
    // A compact frame's plot fills its cell: the labels of its ends reach
    // out of it, into the gap above or below.
    DcRect room = owner ? owner->m_rcCell : client;
    if (owner && owner->m_compact) room = {room.left, client.top, room.right, client.bottom};
    if (!within(box, room)) {
      found += "\"" + r.text + "\" " + BoxText(box) + " leaves " + (owner ? "its frame " : "the window ") +
               BoxText(room) + "\n";
    }
  }
  return found;
}

// The titles a multi-site page of the mode gave once for its frames, at
// its last drawing (none on other pages).
inline std::vector<std::string> PageGivenTitles(const CZr7ProDoc& doc, DisplayMode mode) {
  if (!InfoOf(mode).multiSite) return {};
  const CMultiSitePlot& grid = doc.m_multiPlot;
  std::vector<std::string> titles;
  for (const std::string& t : {grid.m_pageYTitle, grid.m_pageY2Title}) {
    if (!t.empty()) titles.push_back(t);
  }
  return titles;
}

// Every frame whose points beyond its ranges are not each marked on an edge,
// or none of whose points lies within the ranges without a note saying so;
// as a message. beyond counts the points beyond the ranges of all frames.
inline std::string UnmarkedPoints(const std::vector<DcRecord>& records, const std::vector<const CPlotFrame*>& frames,
                                  int& beyond) {
  std::string found;
  beyond = 0;
  for (const CPlotFrame* f : frames) {
    const int outside = plottest::PointsBeyondRanges(*f);
    beyond += outside;
    const size_t marks = plottest::EdgeMarks(records, *f).size();
    const std::string name = "frame \"" + f->m_title + "\" " + BoxText(f->m_rcCell);
    if (marks != static_cast<size_t>(outside)) {
      found += name + ": " + std::to_string(outside) + " points beyond the ranges, " + std::to_string(marks) +
               " marks\n";
    }
    int inside = 0;
    const bool perCurve = f->m_rightAxis.size() == f->m_curves.size();
    for (size_t c = 0; c < f->m_curves.size(); ++c) {
      for (const PlotPoint& p : f->m_curves[c]) {
        DcPoint pt, low, high;
        inside += f->WorldToScreenClip(p.x, p.y, p.err, pt, low, high, perCurve && f->m_rightAxis[c]) ? 1 : 0;
      }
    }
    if (inside > 0 || outside == 0) continue;
    bool said = false;
    for (const DcRecord& r : records) {
      if ((r.op == DcOp::TextOut || r.op == DcOp::DrawText) && r.text.rfind("All points", 0) == 0 &&
          f->m_rcPlot.Contains(r.device[0])) {
        said = true;
      }
    }
    if (!said) found += name + ": no point within the ranges, and no note that says so\n";
  }
  return found;
}

}  // namespace pagecases

namespace pagecases {

// Every tick label of the page's graph frames that does not stand centred
// on the line of its value, runs at uneven steps, or, on an axis of
// degrees or a right axis with a range of its own, is no round value (15,
// 30, 45 ... degrees; 0, 0.5, 1); and every end of an axis without its
// label; as a message.
inline std::string TickLabelsOffTheirLines(const std::vector<DcRecord>& records,
                                           const std::vector<const CPlotFrame*>& frames) {
  std::string found;
  for (const CPlotFrame* f : frames) {
    const std::string faults = plottest::TickLabelFaults(records, *f);
    if (!faults.empty()) {
      found += "frame \"" + (f->m_title.empty() ? f->m_yTitle : f->m_title) + "\" " + BoxText(f->m_rcCell) + ":\n" +
               faults;
    }
  }
  return found;
}

// The device box of the lines among the records that satisfy is.
template <typename Pred>
std::vector<DcRecord> Lines(const std::vector<DcRecord>& records, Pred is) {
  std::vector<DcRecord> found;
  for (const DcRecord& r : records) {
    if ((r.op == DcOp::Line || r.op == DcOp::Polyline) && is(r)) found.push_back(r);
  }
  return found;
}

// Labels (texts that are wholly numbers, selected by take) that do not
// stand centred on one of the positions given (within tolerance pixels,
// along y with vertical, else along x), or whose values do not run at even
// steps (with endsOwn, the ends' labels, which may say an end's own value
// off the steps, left out); as a message.
template <typename Take>
std::string LabelsOffPositions(const std::vector<DcRecord>& records, const std::vector<int>& positions, bool vertical,
                               int tolerance, Take take, const std::string& what, bool endsOwn = false) {
  std::string found;
  std::vector<double> values;
  for (const DcRecord& r : records) {
    if (r.op != DcOp::TextOut && r.op != DcOp::DrawText) continue;
    double v = 0.0;
    if (!plottest::ReadNumber(r.text, v)) continue;
    const DcRect box = RecordingDc::TextBox(r);
    if (!take(box)) continue;
    values.push_back(v);
    const int centre = vertical ? (box.top + box.bottom) / 2 : (box.left + box.right) / 2;
    const bool on = std::any_of(positions.begin(), positions.end(),
                                [&](int p) { return std::abs(p - centre) <= tolerance; });
    if (!on) found += what + " label \"" + r.text + "\" " + BoxText(box) + " stands on no line\n";
  }
  std::sort(values.begin(), values.end());
  if (endsOwn && values.size() >= 2) values = std::vector<double>(values.begin() + 1, values.end() - 1);
  for (size_t k = 2; k < values.size(); ++k) {
    const double step = values[1] - values[0];
    if (std::fabs(values[k] - values[k - 1] - step) > 1e-6 * (values.back() - values.front())) {
      found += what + " labels run at uneven steps\n";
      break;
    }
  }
  return found;
}

// The dB axes of the spectrum view, one per column, as drawn: every box
// that frames a column's trace (from the plot's top to its bottom) ends
// on its lowest and highest labels (centred on its sides, within a
// pixel), its labels above it run at even steps and its trace stays
// within it; the traces of all columns (on the one scale they share)
// span more than half of the axis: an axis ends where its labels do, and
// a finer step that holds the data is not passed over for a coarser one.
// As a message.
inline std::string DbAxesOffTheirLabels(const CZr7ProDoc& doc, const std::vector<DcRecord>& records) {
  const DcRect rc = doc.m_tsPlot.m_rcPlot;
  std::string found;
  std::vector<DcRect> boxes;
  for (const DcRecord& r : records) {
    if (r.op == DcOp::Rectangle && r.device.size() == 2 && r.device[0].y == rc.top && r.device[1].y >= rc.bottom - 1 &&
        r.device[1].y <= rc.bottom + 1) {
      boxes.push_back({r.device[0].x, r.device[0].y, r.device[1].x - 1, r.device[1].y});
    }
  }
  if (boxes.empty()) return "no dB axis is framed\n";
  std::vector<DcRecord> traces;
  for (const DcRecord& r : records) {
    if (r.op == DcOp::Polyline && r.pen == doc.m_tsPlot.m_tracePen && !r.device.empty()) traces.push_back(r);
  }
  double spanLow = 1.0, spanHigh = 0.0;  // the traces' extent in shares of their boxes
  for (const DcRect& box : boxes) {
    const std::string name = "the dB axis from x " + std::to_string(box.left) + " to " + std::to_string(box.right);
    std::vector<std::pair<double, int>> labels;  // value, centre
    for (const DcRecord& r : records) {
      double v = 0.0;
      if ((r.op != DcOp::TextOut && r.op != DcOp::DrawText) || !plottest::ReadNumber(r.text, v)) continue;
      const DcRect b = RecordingDc::TextBox(r);
      const int cx = (b.left + b.right) / 2;
      if (b.bottom > rc.top || b.bottom < rc.top - 40 || cx < box.left - 2 || cx > box.right + 2) continue;
      labels.push_back({v, cx});
    }
    std::sort(labels.begin(), labels.end());
    if (labels.size() < 2) {
      found += name + " has fewer than two labels\n";
      continue;
    }
    if (std::abs(labels.front().second - box.left) > 1) {
      found += name + " begins at x " + std::to_string(box.left) + ", its lowest label \"" +
               std::to_string(labels.front().first) + "\" at " + std::to_string(labels.front().second) + "\n";
    }
    if (std::abs(labels.back().second - box.right) > 1) {
      found += name + " ends at x " + std::to_string(box.right) + ", its highest label \"" +
               std::to_string(labels.back().first) + "\" at " + std::to_string(labels.back().second) + "\n";
    }
    const double step = labels[1].first - labels[0].first;
    for (size_t k = 2; k < labels.size(); ++k) {
      if (std::fabs(labels[k].first - labels[k - 1].first - step) > 1e-9) found += name + ": labels at uneven steps\n";
    }
    int least = INT_MAX, most = INT_MIN;
    for (const DcRecord& t : traces) {
      for (const DcPoint& p : t.device) {
        if (p.x < box.left - 2 || p.x > box.right + 2) continue;
        least = std::min(least, p.x);
        most = std::max(most, p.x);
      }
    }
    bool out = false;
    for (const DcRecord& t : traces) {
      const int first = t.device.front().x;
      if (first < box.left || first > box.right) continue;
      for (const DcPoint& p : t.device) out = out || p.x < box.left || p.x > box.right;
    }
    if (out) found += name + ": its trace runs out of it\n";
    if (least > most) {
      found += name + " frames no trace\n";
    } else if (box.right > box.left) {
      spanLow = std::min(spanLow, static_cast<double>(least - box.left) / (box.right - box.left));
      spanHigh = std::max(spanHigh, static_cast<double>(most - box.left) / (box.right - box.left));
    }
  }
  if (spanHigh - spanLow <= 0.5) {
    found += "the traces span " + std::to_string(spanLow) + " to " + std::to_string(spanHigh) + " of their dB axis\n";
  }
  return found;
}

// The labels of the pages that draw their own axes: the time series's time
// or frequency labels each on a grid line (or the plot's edge), the site
// map's latitudes and longitudes each on a grid line of the map (or its
// square's edge), the stack page's segment numbers each on a grid line of
// its frames (or their edges), both ends of its axis labelled; both ends
// of the section's depth and offset axes labelled; as a message.
inline std::string OwnAxisLabelsOffTheirLines(const CZr7ProDoc& doc, const std::vector<DcRecord>& records,
                                              DisplayMode mode) {
  if (mode == DisplayMode::StackEdit) {
    const CPlotFrame& last = doc.m_stackPlot.m_frames.back();
    const DcRect rc = last.m_rcPlot;
    std::vector<int> columns = {rc.left, rc.right};
    for (const DcRecord& l : Lines(records, [&](const DcRecord& r) { return r.pen == g_gridPen; })) {
      if (l.device[0].x == l.device[1].x && l.device[0].y >= rc.top && l.device[0].y <= rc.bottom) {
        columns.push_back(l.device[0].x);
      }
    }
    const auto take = [&](const DcRect& b) {
      const int cx = (b.left + b.right) / 2;
      return b.top >= rc.bottom && b.top <= rc.bottom + 60 && cx >= rc.left - 2 && cx <= rc.right + 2;
    };
    std::string found = LabelsOffPositions(records, columns, false, 2, take, "segment");
    for (const double end : {last.m_xMin, last.m_xMax}) {
      const bool labelled = std::any_of(records.begin(), records.end(), [&](const DcRecord& r) {
        double v = 0.0;
        return (r.op == DcOp::TextOut || r.op == DcOp::DrawText) && plottest::ReadNumber(r.text, v) && v == end &&
               take(RecordingDc::TextBox(r));
      });
      if (!labelled) found += "the segment axis has no label at its end " + std::to_string(end) + "\n";
    }
    return found;
  }
  if (mode == DisplayMode::TimeSeries) {
    const DcRect rc = doc.m_tsPlot.m_rcPlot;
    std::vector<int> rows = {rc.top, rc.bottom};
    for (const DcRecord& l : Lines(records, [&](const DcRecord& r) { return r.pen == doc.m_tsPlot.m_gridPen; })) {
      rows.push_back(l.device[0].y);
    }
    const auto take = [&](const DcRect& b) { return b.right <= rc.left && b.bottom > rc.top - 20; };
    // The spectrum view labels its ends with their own values (the Nyquist
    // frequency of 37.5 Hz of a 75 Hz recording) between round ones.
    std::string found = LabelsOffPositions(records, rows, true, 1, take, "time-series",
                                           doc.m_tsPlot.m_viewKind == TsViewKind::Spectrum);
    // Both ends of the axis labelled: the window's start and its end (the
    // Nyquist frequency of the spectrum view).
    for (const int end : {rc.top, rc.bottom}) {
      const bool labelled = std::any_of(records.begin(), records.end(), [&](const DcRecord& r) {
        double v = 0.0;
        if ((r.op != DcOp::TextOut && r.op != DcOp::DrawText) || !plottest::ReadNumber(r.text, v)) return false;
        const DcRect b = RecordingDc::TextBox(r);
        return take(b) && std::abs((b.top + b.bottom) / 2 - end) <= 1;
      });
      if (!labelled) found += "the time-series axis has no label at its end, row " + std::to_string(end) + "\n";
    }
    if (doc.m_tsPlot.m_viewKind == TsViewKind::Spectrum) found += DbAxesOffTheirLabels(doc, records);
    return found;
  }
  if (mode == DisplayMode::EmapSection) {
    // The section image's box, and both ends of its depth axis (its top and
    // bottom rows, labelled left of it) and of its offset axis (its left and
    // right edges, labelled under it) each with a number standing at it.
    const auto image =
        std::find_if(records.begin(), records.end(), [](const DcRecord& r) { return r.op == DcOp::Image; });
    if (image == records.end()) return "";
    const DcRect im{std::min(image->device[0].x, image->device[1].x), std::min(image->device[0].y, image->device[1].y),
                    std::max(image->device[0].x, image->device[1].x), std::max(image->device[0].y, image->device[1].y)};
    const auto labelled = [&](auto at) {
      return std::any_of(records.begin(), records.end(), [&](const DcRecord& r) {
        double v = 0.0;
        return (r.op == DcOp::TextOut || r.op == DcOp::DrawText) && r.deviceFont.escapement == 0 &&
               plottest::ReadNumber(r.text, v) && at(RecordingDc::TextBox(r));
      });
    };
    std::string found;
    for (const int end : {im.top, im.bottom}) {
      const bool at = labelled(
          [&](const DcRect& b) { return b.right <= im.left && b.top <= end + 1 && b.bottom >= end - 1; });
      if (!at) found += "the depth axis has no label at its end, row " + std::to_string(end) + "\n";
    }
    const auto under = [&](const DcRect& b) { return b.top >= im.bottom && b.top <= im.bottom + 40; };
    if (!labelled([&](const DcRect& b) { return under(b) && b.left <= im.left + 2 && b.right > im.left; })) {
      found += "the offset axis has no label at its left end\n";
    }
    if (!labelled([&](const DcRect& b) { return under(b) && b.right >= im.right - 2 && b.left < im.right; })) {
      found += "the offset axis has no label at its right end\n";
    }
    // Each depth label keeps one gap from the tick of its row, whatever
    // its width: "1000" no nearer than "100".
    std::vector<std::pair<int, std::string>> gaps;
    for (const DcRecord& r : records) {
      double v = 0.0;
      if ((r.op != DcOp::TextOut && r.op != DcOp::DrawText) || r.deviceFont.escapement != 0 ||
          !plottest::ReadNumber(r.text, v)) {
        continue;
      }
      const DcRect b = RecordingDc::TextBox(r);
      if (b.right > im.left || b.bottom < im.top - 20 || b.top > im.bottom + 20) continue;
      int tick = INT_MAX;
      for (const DcRecord& l : Lines(records, [](const DcRecord& l) { return l.op == DcOp::Line; })) {
        const DcPoint a = l.device[0], c = l.device[1];
        if (a.y != c.y || a.y < b.top || a.y > b.bottom || std::max(a.x, c.x) < im.left - 1 ||
            std::max(a.x, c.x) > im.left + 1 || std::min(a.x, c.x) >= im.left) {
          continue;
        }
        tick = std::min(tick, std::min(a.x, c.x));
      }
      if (tick != INT_MAX) gaps.push_back({tick - b.right, r.text});
    }
    if (!gaps.empty()) {
      const auto [least, most] = std::minmax_element(gaps.begin(), gaps.end());
      if (most->first - least->first > 1 || least->first < 3) {
        found += "depth labels stand " + std::to_string(least->first) + " (\"" + least->second + "\") to " +
                 std::to_string(most->first) + " (\"" + most->second + "\") pixels from their ticks\n";
      }
    }
    return found;
  }
  if (mode == DisplayMode::SiteMap) {
    const std::vector<DcRecord> squares =
        Lines(records, [](const DcRecord& r) { return r.op == DcOp::Polyline && r.pen.width == 3; });
    if (squares.empty()) return "";
    DcRect sq{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const DcPoint& p : squares.front().device) {
      sq = {std::min(sq.left, p.x), std::min(sq.top, p.y), std::max(sq.right, p.x), std::max(sq.bottom, p.y)};
    }
    std::vector<int> rows = {sq.top, sq.bottom};
    std::vector<int> columns = {sq.left, sq.right};
    for (const DcRecord& l : Lines(records, [](const DcRecord& r) { return r.pen.color == DcColor(0, 255, 0); })) {
      if (l.device[0].y == l.device[1].y) rows.push_back(l.device[0].y);
      if (l.device[0].x == l.device[1].x) columns.push_back(l.device[0].x);
    }
    return LabelsOffPositions(records, rows, true, 3,
                              [&](const DcRect& b) { return b.right <= sq.left && b.bottom > sq.top - 20; }, "latitude") +
           LabelsOffPositions(records, columns, false, 2, [&](const DcRect& b) { return b.top >= sq.bottom; },
                              "longitude");
  }
  return "";
}

// Every frame of a multi-site page whose scales (the x axis, the ends of
// the y axis as drawn, their kinds and divisions) differ from its first
// frame's; as a message.
inline std::string FramesOnOtherScales(const std::vector<const CPlotFrame*>& frames) {
  std::string found;
  if (frames.empty()) return found;
  const CPlotFrame& a = *frames.front();
  for (const CPlotFrame* f : frames) {
    const bool same = f->m_xMin == a.m_xMin && f->m_xMax == a.m_xMax && f->m_xLog == a.m_xLog &&
                      f->m_xDivs == a.m_xDivs && f->GetYAxisMin() == a.GetYAxisMin() &&
                      f->GetYAxisMax() == a.GetYAxisMax() && f->m_yLog == a.m_yLog && f->m_yDivs == a.m_yDivs;
    if (same) continue;
    found += "frame \"" + f->m_title + "\" spans x " + std::to_string(f->m_xMin) + " to " + std::to_string(f->m_xMax) +
             ", y " + std::to_string(f->GetYAxisMin()) + " to " + std::to_string(f->GetYAxisMax()) + "; frame \"" +
             a.m_title + "\" x " + std::to_string(a.m_xMin) + " to " + std::to_string(a.m_xMax) + ", y " +
             std::to_string(a.GetYAxisMin()) + " to " + std::to_string(a.GetYAxisMax()) + "\n";
  }
  return found;
}

// Every title that is to stand centred and does not (by more than two
// pixels): each frame's title on its title band, its x title on its x band
// and its y title on its plot area's height (unless it is longer than
// that); the page's title line on the window; the titles a multi-site page
// gives for its frames on those frames; the site map's title and axis
// titles on its map square. As a message.
inline std::string TitlesOffCentre(const CZr7ProDoc& doc, const std::vector<DcRecord>& records,
                                   const std::vector<const CPlotFrame*>& frames, DisplayMode mode,
                                   const DcRect& client) {
  std::string found;
  const auto check = [&](const std::string& text, bool prefix, const DcRect& where, double centre, bool vertical,
                         const std::string& on) {
    if (text.find_first_not_of(' ') == std::string::npos) return;
    for (const DcRecord& r : records) {
      if (r.op != DcOp::TextOut && r.op != DcOp::DrawText) continue;
      if (prefix ? r.text.rfind(text, 0) != 0 : r.text != text) continue;
      // A title along y is turned, one along x is not.
      if ((r.deviceFont.escapement != 0) != vertical) continue;
      const DcRect box = RecordingDc::TextBox(r);
      const DcPoint mid{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
      if (!where.Contains(mid)) continue;
      const double at = vertical ? (box.top + box.bottom) / 2.0 : (box.left + box.right) / 2.0;
      if (std::fabs(at - centre) > 2.0) {
        found += "\"" + r.text + "\" " + BoxText(box) + " stands " + std::to_string(at - centre) +
                 " pixels off the centre of " + on + "\n";
      }
    }
  };
  for (const CPlotFrame* f : frames) {
    if (f->m_compact) continue;
    const std::string name = "frame \"" + f->m_title + "\"";
    check(f->m_title, true, f->m_rcCell, (f->m_rcTitle.left + f->m_rcTitle.right) / 2.0, false, name + "'s title band");
    check(f->m_xTitle, false, f->m_rcCell, (f->m_rcXLabel.left + f->m_rcXLabel.right) / 2.0, false, name + "'s x band");
    for (const DcRecord& r : records) {
      if (r.text != f->m_yTitle || f->m_yTitle.empty() || r.textSize.cx > f->m_rcPlot.Height() - 4) continue;
      check(f->m_yTitle, false, f->m_rcCell, (f->m_rcPlot.top + f->m_rcPlot.bottom) / 2.0, true, name + "'s plot");
      break;
    }
  }
  const double middle = (client.left + client.right) / 2.0;
  const DcRect top{client.left, client.top, client.right, client.top + client.Height() / 10};
  switch (mode) {
    case DisplayMode::SiteCurves: check(doc.m_curvePlot.m_title, true, top, middle, false, "the window"); break;
    case DisplayMode::TipperCurves: check(doc.m_tipperPlot.m_title, true, top, middle, false, "the window"); break;
    case DisplayMode::StackEdit: check(doc.m_stackPlot.m_title, true, top, middle, false, "the window"); break;
    case DisplayMode::ParNoise: check(doc.m_parPlot.m_title, true, top, middle, false, "the window"); break;
    case DisplayMode::ShortNoise: check(doc.m_shortPlot.m_title, true, top, middle, false, "the window"); break;
    default: break;
  }
  if (InfoOf(mode).multiSite && !frames.empty()) {
    // The frames that hold a site: a page with fewer sites than cells
    // centres its strips on them, not on the empty cells.
    // The x title centred under the plots of the last row that holds a
    // site, the y titles beside those of the first and the last column.
    const CMultiSitePlot& page = doc.m_multiPlot;
    int left = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const CPlotFrame* f : frames) {
      left = std::min(left, f->m_rcCell.left);
      right = std::max(right, f->m_rcCell.right);
      bottom = std::max(bottom, f->m_rcCell.bottom);
    }
    const auto centre = [&](auto inLine, bool vertical) {
      int from = INT_MAX, to = INT_MIN;
      for (const CPlotFrame* f : frames) {
        if (!inLine(*f)) continue;
        from = std::min(from, vertical ? f->m_rcPlot.top : f->m_rcPlot.left);
        to = std::max(to, vertical ? f->m_rcPlot.bottom : f->m_rcPlot.right);
      }
      return (from + to) / 2.0;
    };
    check(page.m_pageXTitle, false, client, centre([&](const CPlotFrame& f) { return f.m_rcCell.bottom == bottom; }, false),
          false, "the plots of the last row");
    check(page.m_pageYTitle, false, client, centre([&](const CPlotFrame& f) { return f.m_rcCell.left == left; }, true),
          true, "the plots of the first column");
    check(page.m_pageY2Title, false, client, centre([&](const CPlotFrame& f) { return f.m_rcCell.right == right; }, true),
          true, "the plots of the last column");
  }
  if (mode == DisplayMode::SiteMap) {
    const std::vector<DcRecord> squares =
        Lines(records, [](const DcRecord& r) { return r.op == DcOp::Polyline && r.pen.width == 3; });
    if (!squares.empty()) {
      DcRect sq{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
      for (const DcPoint& p : squares.front().device) {
        sq = {std::min(sq.left, p.x), std::min(sq.top, p.y), std::max(sq.right, p.x), std::max(sq.bottom, p.y)};
      }
      const double cx = (sq.left + sq.right) / 2.0;
      const double cy = (sq.top + sq.bottom) / 2.0;
      check("Site Location Map", true, client, cx, false, "the map");
      check("Longitude (Degree)", false, client, cx, false, "the map");
      check("Latitude (Degree) ", false, client, cy, true, "the map");
    }
  }
  return found;
}

}  // namespace pagecases

namespace pagecases {

// Every data symbol that stands on a tick label of its frame (the symbols
// of points on a plot's edge reach past it); as a message.
inline std::string SymbolsOnTickLabels(const std::vector<DcRecord>& records,
                                       const std::vector<const CPlotFrame*>& frames) {
  std::string found;
  for (const CPlotFrame* f : frames) {
    const std::vector<plottest::TickText> labels = plottest::TickTexts(records, *f);
    for (const DcRecord& r : records) {
      if (r.op != DcOp::Rectangle && r.op != DcOp::Ellipse && r.op != DcOp::Polygon) continue;
      const bool curveColour = std::find(g_plotColours.begin(), g_plotColours.end(), r.pen.color) !=
                                   g_plotColours.end() || r.pen.color == f->m_disabledColour;
      if (!curveColour || r.device.empty()) continue;
      DcRect b{r.device[0].x, r.device[0].y, r.device[0].x, r.device[0].y};
      for (const DcPoint& p : r.device) {
        b = {std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x), std::max(b.bottom, p.y)};
      }
      if (b.Width() > 40 || b.Height() > 40) continue;  // a colour bar's box, not a symbol
      for (const plottest::TickText& t : labels) {
        const DcRect& l = t.box;
        if (b.left < l.right && l.left < b.right && b.top < l.bottom && l.top < b.bottom) {
          found += "a symbol " + BoxText(b) + " stands on the label \"" + t.text + "\" " + BoxText(l) + " of frame \"" +
                   f->m_title + "\"\n";
        }
      }
    }
  }
  return found;
}

// Every decade label of a logarithmic axis of the page's frames not written
// by the one rule of the program (0.001 to 10000 as plain numbers, beyond
// as exponents, 1e-4, 1e5), and every value that two axes of the page write
// differently; as a message.
inline std::string DecadeLabelFaults(const std::vector<DcRecord>& records, const std::vector<const CPlotFrame*>& frames) {
  std::string found;
  std::vector<std::pair<double, std::string>> seen;
  for (const CPlotFrame* f : frames) {
    for (const plottest::TickText& t : plottest::TickTexts(records, *f)) {
      const bool log = t.side == 'x' ? f->m_xLog : f->m_yLog;
      if (!log || !(t.value > 0.0)) continue;
      const bool exponent = t.text.find('e') != std::string::npos;
      const bool beyond = t.value < 1e-3 * (1 - 1e-9) || t.value > 1e4 * (1 + 1e-9);
      if (exponent != beyond) found += "\"" + t.text + "\" on a log axis of \"" + f->m_title + "\"\n";
      for (const auto& [v, text] : seen) {
        if (std::fabs(v - t.value) <= 1e-9 * v && text != t.text) {
          found += "\"" + t.text + "\" and \"" + text + "\" for one value\n";
        }
      }
      seen.emplace_back(t.value, t.text);
    }
  }
  return found;
}

// Frames of one page drawn differently, as a message: frames in one row
// (cells with one top and bottom) whose plots do not end on one line at
// the top and the bottom, whose x labels or x titles do not stand on one
// line, or whose x titles or x tick labels differ in size; frames
// one above the other (cells with one left and right) whose plots do not
// end on one line at the left and the right; frames in cells of one size
// whose plots differ in height or width by more than the cells do; and
// minor grid lines on an axis of some frames only.
inline std::string FramesNotAlike(const std::vector<DcRecord>& records, const std::vector<const CPlotFrame*>& frames) {
  std::string found;
  struct Row {
    const CPlotFrame* frame;
    int labelTop = INT_MAX;
    int titleTop = INT_MAX;
    int xTitleFont = 0;
    int xTickFont = 0;
    int frameTitleFont = 0;
    int minorX = -1;
    int minorY = -1;
  };
  std::vector<Row> rows;
  const std::vector<DcRecord> grid =
      Lines(records, [](const DcRecord& r) { return r.pen == g_gridPen || r.pen == g_minorGridPen; });
  for (const CPlotFrame* f : frames) {
    if (f->m_compact) continue;
    Row row{f};
    for (const plottest::TickText& t : plottest::TickTexts(records, *f)) {
      if (t.side == 'x') row.labelTop = std::min(row.labelTop, t.box.top);
    }
    for (const DcRecord& r : records) {
      if (r.op != DcOp::TextOut && r.op != DcOp::DrawText) continue;
      const DcRect b = RecordingDc::TextBox(r);
      if (!f->m_rcCell.Contains({(b.left + b.right) / 2, (b.top + b.bottom) / 2})) continue;
      double v = 0.0;
      if (!f->m_xTitle.empty() && r.text == f->m_xTitle) {
        row.titleTop = b.top;
        row.xTitleFont = std::abs(r.deviceFont.height);
      } else if (plottest::ReadNumber(r.text, v) && b.top >= f->m_rcPlot.bottom) {
        row.xTickFont = std::abs(r.deviceFont.height);
      } else if (!f->m_title.empty() && r.text.rfind(f->m_title, 0) == 0 && b.bottom <= f->m_rcPlot.top) {
        row.frameTitleFont = std::abs(r.deviceFont.height);
      }
    }
    const DcRect& rc = f->m_rcPlot;
    int vertical = 0, horizontal = 0;
    for (const DcRecord& l : grid) {
      const DcPoint a = l.device[0], b = l.device[1];
      if (a.x == b.x && a.x > rc.left && a.x < rc.right && std::abs(std::min(a.y, b.y) - rc.top) <= 2) ++vertical;
      if (a.y == b.y && a.y > rc.top && a.y < rc.bottom && std::abs(std::min(a.x, b.x) - rc.left) <= 2) ++horizontal;
    }
    if (f->m_xLog) row.minorX = vertical > f->XDivisions() + 1;
    if (f->m_yLog) row.minorY = horizontal > f->m_yDivs + 1;
    rows.push_back(row);
  }
  const auto differ = [](int a, int b, int none) { return a != none && b != none && a != b; };
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = i + 1; j < rows.size(); ++j) {
      const Row& a = rows[i];
      const Row& b = rows[j];
      const std::string pair = "\"" + a.frame->m_title + "\" and \"" + b.frame->m_title + "\": ";
      const DcRect& ca = a.frame->m_rcCell;
      const DcRect& cb = b.frame->m_rcCell;
      const DcRect& pa = a.frame->m_rcPlot;
      const DcRect& pb = b.frame->m_rcPlot;
      const auto at = [](int u, int v) { return std::to_string(u) + " and " + std::to_string(v); };
      if (ca.top == cb.top && ca.bottom == cb.bottom) {
        if (pa.top != pb.top || pa.bottom != pb.bottom) {
          found += pair + "plots in one row from y " + at(pa.top, pb.top) + " to " + at(pa.bottom, pb.bottom) + "\n";
        }
        if (differ(a.labelTop, b.labelTop, INT_MAX)) found += pair + "x labels at y " + at(a.labelTop, b.labelTop) + "\n";
        if (differ(a.titleTop, b.titleTop, INT_MAX)) found += pair + "x titles at y " + at(a.titleTop, b.titleTop) + "\n";
      }
      if (std::abs(ca.Height() - cb.Height()) <= 2) {
        if (std::abs(pa.Height() - pb.Height()) > std::abs(ca.Height() - cb.Height())) {
          found += pair + "plots " + at(pa.Height(), pb.Height()) + " high in cells " + at(ca.Height(), cb.Height()) + "\n";
        }
        if (differ(a.xTitleFont, b.xTitleFont, 0)) found += pair + "x titles " + at(a.xTitleFont, b.xTitleFont) + " px\n";
        if (differ(a.xTickFont, b.xTickFont, 0)) found += pair + "x labels " + at(a.xTickFont, b.xTickFont) + " px\n";
        if (differ(a.frameTitleFont, b.frameTitleFont, 0)) {
          found += pair + "titles " + at(a.frameTitleFont, b.frameTitleFont) + " px\n";
        }
      }
      if (ca.left == cb.left && ca.right == cb.right && (pa.left != pb.left || pa.right != pb.right)) {
        found += pair + "plots in one column from x " + at(pa.left, pb.left) + " to " + at(pa.right, pb.right) + "\n";
      }
      if (std::abs(ca.Width() - cb.Width()) <= 2 && std::abs(pa.Width() - pb.Width()) > std::abs(ca.Width() - cb.Width())) {
        found += pair + "plots " + at(pa.Width(), pb.Width()) + " wide in cells " + at(ca.Width(), cb.Width()) + "\n";
      }
      if (a.minorX >= 0 && b.minorX >= 0 && a.minorX != b.minorX) found += pair + "minor x grid in one only\n";
      if (a.minorY >= 0 && b.minorY >= 0 && a.minorY != b.minorY) found += pair + "minor y grid in one only\n";
    }
  }
  return found;
}

// Every turned text that does not read upwards, as every y title and
// turned label of the program does (escapement 90 degrees); as a message.
inline std::string TurnedTextsNotUpward(const std::vector<DcRecord>& records) {
  std::string found;
  for (const DcRecord& r : records) {
    if ((r.op != DcOp::TextOut && r.op != DcOp::DrawText) || r.deviceFont.escapement == 0 ||
        r.deviceFont.escapement == 900) {
      continue;
    }
    found += "\"" + r.text + "\" turned by " + std::to_string(r.deviceFont.escapement / 10) + " degrees\n";
  }
  return found;
}

// Frames of one page that stand at uneven gaps, as a message: the plots of
// frames one above the other (plots with one left and right side) more
// than a pixel further apart from one pair to the next, and so the plots
// of frames side by side (with one top and bottom).
inline std::string FramesAtUnevenGaps(const std::vector<const CPlotFrame*>& frames) {
  std::string found;
  for (const bool column : {true, false}) {
    std::vector<const CPlotFrame*> rest = frames;
    while (!rest.empty()) {
      const DcRect& p = rest.front()->m_rcPlot;
      std::vector<const CPlotFrame*> line, others;
      for (const CPlotFrame* f : rest) {
        const DcRect& q = f->m_rcPlot;
        const bool same = column ? q.left == p.left && q.right == p.right : q.top == p.top && q.bottom == p.bottom;
        (same ? line : others).push_back(f);
      }
      rest = std::move(others);
      std::sort(line.begin(), line.end(), [&](const CPlotFrame* a, const CPlotFrame* b) {
        return column ? a->m_rcPlot.top < b->m_rcPlot.top : a->m_rcPlot.left < b->m_rcPlot.left;
      });
      std::vector<int> gaps;
      for (size_t k = 1; k < line.size(); ++k) {
        const DcRect& a = line[k - 1]->m_rcPlot;
        const DcRect& b = line[k]->m_rcPlot;
        gaps.push_back(column ? b.top - a.bottom : b.left - a.right);
      }
      if (gaps.size() < 2) continue;
      const auto [least, most] = std::minmax_element(gaps.begin(), gaps.end());
      if (*most - *least > 1) {
        std::string all;
        for (const int g : gaps) all += (all.empty() ? "" : "/") + std::to_string(g);
        found += std::string(column ? "frames one above the other" : "frames side by side") + " stand " + all +
                 " pixels apart\n";
      }
    }
  }
  return found;
}

// Frames of one page that show one x range (a log axis of the same ends as
// set) on scales of their own, as a message: their axes must begin at one
// low end, the decades added for their labels alike, whatever the widths
// of their plots.
inline std::string FramesOfOneXRangeApart(const std::vector<const CPlotFrame*>& frames) {
  std::string found;
  for (size_t i = 0; i < frames.size(); ++i) {
    for (size_t j = i + 1; j < frames.size(); ++j) {
      const CPlotFrame& a = *frames[i];
      const CPlotFrame& b = *frames[j];
      if (!a.m_xLog || !b.m_xLog || a.m_xMin != b.m_xMin || a.m_xMax != b.m_xMax) continue;
      if (a.GetXAxisMin() != b.GetXAxisMin()) {
        found += "\"" + a.m_title + "\" (plot " + std::to_string(a.m_rcPlot.Width()) + " wide) begins its x axis at " +
                 std::to_string(a.GetXAxisMin()) + ", \"" + b.m_title + "\" (" + std::to_string(b.m_rcPlot.Width()) +
                 " wide) at " + std::to_string(b.GetXAxisMin()) + "\n";
      }
    }
  }
  return found;
}

// Every log axis of the page's frames that was moved out for even label
// steps (decades added at the low end of an x axis or the top of a y axis)
// to more than a decade beyond the data the page's frames show there: the
// curves would stand squeezed into a part of their plots. As a message.
inline std::string AxesPaddedBeyondTheirData(const std::vector<const CPlotFrame*>& frames) {
  std::string found;
  for (const CPlotFrame* f : frames) {
    // The data of the frames that show its quantity (one title, or none
    // where a page gives its titles once).
    double xLo = 0.0, yHi = 0.0;
    bool anyX = false, anyY = false;
    for (const CPlotFrame* g : frames) {
      if (g->m_yTitle != f->m_yTitle || g->m_xTitle != f->m_xTitle) continue;
      const bool perCurve = g->m_rightAxis.size() == g->m_curves.size();
      for (size_t c = 0; c < g->m_curves.size(); ++c) {
        for (const PlotPoint& p : g->m_curves[c]) {
          if (std::isfinite(p.x) && p.x > 0.0) {
            xLo = anyX ? std::min(xLo, p.x) : p.x;
            anyX = true;
          }
          if (std::isfinite(p.y) && !(perCurve && g->m_rightAxis[c])) {
            yHi = anyY ? std::max(yHi, p.y) : p.y;
            anyY = true;
          }
        }
      }
    }
    if (anyX && f->m_xLog && f->m_xPadDecades > 0 && f->GetXAxisMin() * 10.0 < xLo * (1.0 - 1e-9)) {
      found += "\"" + f->m_title + "\" begins its x axis at " + std::to_string(f->GetXAxisMin()) + " for data from " +
               std::to_string(xLo) + "\n";
    }
    if (anyY && f->m_yLog && f->m_yPadDecades > 0 && f->GetYAxisMax() > 10.0 * yHi * (1.0 + 1e-9)) {
      found += "\"" + f->m_title + "\" ends its y axis at " + std::to_string(f->GetYAxisMax()) + " for data up to " +
               std::to_string(yHi) + "\n";
    }
  }
  return found;
}

// Rows (top and bottom, inclusive) of what is seen of a tick label read
// across: its digits. By default as a bold face draws them, 0.73 of the
// em high and centred in the text's cell; the window's tests read them off
// its pixels.
using LabelInk = std::function<std::pair<int, int>(const plottest::TickText&)>;
inline std::pair<int, int> ModelDigitRows(const plottest::TickText& t) {
  const int digits = static_cast<int>(std::lround(0.73 * t.em));
  const int top = (t.box.top + t.box.bottom - digits) / 2;
  return {top, top + digits - 1};
}

// The tick labels of the page's frames whose characters are less than
// leastEm pixels high, each two labels of one axis less than leastGap
// pixels apart (along the axis: the digits of labels read across one above
// the other, whose cells' blank ascent and descent may meet, the cells
// otherwise), and each two labels of two frames that stand one above the
// other (or side by side) less than leastGap pixels apart; as a message.
inline std::string TickLabelsSmallOrTouching(const std::vector<DcRecord>& records,
                                             const std::vector<const CPlotFrame*>& frames, int leastEm, int leastGap,
                                             const LabelInk& ink = ModelDigitRows) {
  std::string found;
  std::vector<std::vector<plottest::TickText>> ofFrame;
  for (const CPlotFrame* f : frames) ofFrame.push_back(plottest::TickTexts(records, *f));
  for (size_t i = 0; i < frames.size(); ++i) {
    for (size_t j = i + 1; j < frames.size(); ++j) {
      for (const plottest::TickText& a : ofFrame[i]) {
        for (const plottest::TickText& b : ofFrame[j]) {
          if (a.box == b.box && a.text == b.text) continue;  // one label both frames claim
          const bool column = a.box.left < b.box.right && b.box.left < a.box.right;
          const bool row = a.box.top < b.box.bottom && b.box.top < a.box.bottom;
          if (column == row) continue;  // apart both ways, or met (which the overlap check finds)
          const int gap = column ? std::max(b.box.top - a.box.bottom, a.box.top - b.box.bottom)
                                 : std::max(b.box.left - a.box.right, a.box.left - b.box.right);
          if (gap < leastGap) {
            const auto name = [](const CPlotFrame* f) { return f->m_title.empty() ? f->m_yTitle : f->m_title; };
            found += "\"" + a.text + "\" of \"" + name(frames[i]) + "\" and \"" + b.text + "\" of \"" + name(frames[j]) +
                     "\" " + std::to_string(gap) + " pixels apart\n";
          }
        }
      }
    }
  }
  for (const CPlotFrame* f : frames) {
    std::vector<plottest::TickText> sides[3];
    for (const plottest::TickText& t : plottest::TickTexts(records, *f)) {
      sides[t.side == 'x' ? 0 : t.side == 'l' ? 1 : 2].push_back(t);
    }
    for (const DcRecord& r : records) {
      if (r.op != DcOp::TextOut && r.op != DcOp::DrawText) continue;
      double v = 0.0;
      if (!plottest::ReadNumber(r.text, v)) continue;
      const DcRect b = RecordingDc::TextBox(r);
      bool tick = false;
      for (const auto& side : sides) {
        for (const plottest::TickText& t : side) tick = tick || (t.box == b && t.text == r.text);
      }
      if (!tick) continue;
      const DcTextMetrics m = RecordingDc::ModelMetrics(r.deviceFont.height);
      if (m.height - m.internalLeading < leastEm) {
        found += "\"" + r.text + "\" of \"" + f->m_title + "\" " + std::to_string(m.height - m.internalLeading) +
                 " pixels high\n";
      }
    }
    for (size_t k = 0; k < 3; ++k) {
      std::vector<plottest::TickText>& side = sides[k];
      const bool across = k == 0;
      std::sort(side.begin(), side.end(), [&](const auto& a, const auto& b) {
        return across ? a.box.left < b.box.left : a.box.top < b.box.top;
      });
      for (size_t i = 1; i < side.size(); ++i) {
        int gap = across ? side[i].box.left - side[i - 1].box.right : side[i].box.top - side[i - 1].box.bottom;
        if (!across && side[i].across && side[i - 1].across) gap = ink(side[i]).first - ink(side[i - 1]).second - 1;
        if (gap < leastGap) {
          found += "\"" + side[i - 1].text + "\" and \"" + side[i].text + "\" of \"" + f->m_title + "\" " +
                   std::to_string(gap) + " pixels apart\n";
        }
      }
    }
  }
  return found;
}

// Every fault the whole-page checks find in a drawing of the page, under
// the name of the check that found it; "" when there is none.
inline std::string PageFaults(const CZr7ProDoc& doc, const std::vector<DcRecord>& records,
                              const std::vector<const CPlotFrame*>& frames, DisplayMode mode, const DcRect& client,
                              const LabelInk& ink = ModelDigitRows) {
  std::string found;
  const auto add = [&](const char* what, const std::string& faults) {
    if (!faults.empty()) found += std::string(what) + ":\n" + faults;
  };
  add("texts that meet", Overlaps(Texts(records)));
  add("texts out of place", TextsOutOfPlace(records, frames, client, PageGivenTitles(doc, mode)));
  add("turned texts", TurnedTextsNotUpward(records));
  add("titles off centre", TitlesOffCentre(doc, records, frames, mode, client));
  add("tick labels", TickLabelsOffTheirLines(records, frames));
  add("labels of the page's own axes", OwnAxisLabelsOffTheirLines(doc, records, mode));
  add("decade labels", DecadeLabelFaults(records, frames));
  add("labels small or touching", TickLabelsSmallOrTouching(records, frames, 12, 6, ink));
  add("symbols on labels", SymbolsOnTickLabels(records, frames));
  add("frames not alike", FramesNotAlike(records, frames));
  add("frames at uneven gaps", FramesAtUnevenGaps(frames));
  add("frames of one x range apart", FramesOfOneXRangeApart(frames));
  add("axes padded beyond their data", AxesPaddedBeyondTheirData(frames));
  for (const CPlotFrame* f : frames) {
    int minor = 0;
    add("grid", plottest::GridFaults(records, *f, minor));
  }
  return found;
}

}  // namespace pagecases
