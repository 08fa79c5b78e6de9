// The roads by which the whole-page tests come to a page of PageCases.h: in
// a fresh document, or in one that showed another project first, as a user
// works with it, which was then closed ("Close"), replaced by a project file
// ("Open...") or by the sites of EDI files ("Import EDI Files..."). On every
// road the page is the page a fresh document shows on the same road: nothing
// of the project shown before stays on it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "App/core/CommandIds.h"
#include "PageCases.h"
#include "libprs/exchange/EdiSite.h"
#include "libprs/plot/EmapSection.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/SiteMapPlot.h"

namespace pagecases {

enum class Road { AfterClose, AfterOpen, AfterImport };

inline const Road kRoadsAfter[] = {Road::AfterClose, Road::AfterOpen, Road::AfterImport};

inline const char* RoadName(Road road) {
  switch (road) {
    case Road::AfterClose: return "after_Close";
    case Road::AfterOpen: return "after_Open";
    case Road::AfterImport: return "after_Import";
  }
  return "";
}

// A test name made of a page's name and a road.
inline std::string RoadCaseName(const Page& page, Road road) {
  std::string name = page.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name + "_" + RoadName(road);
}

// The names of the earlier project's sites and tests begin with this; no
// page of the project in hand shows it.
inline constexpr const char* kEarlierName = "OLD";

// The files the roads bring a page's project in by, made by a document of
// their own: the project file, and one EDI file per site.
struct RoadFiles {
  std::string project;
  std::vector<std::string> edi;
};

// Writes the page's project (FillProject) into dir as "Project.Zr7" and
// as EDI files in dir/edi.
inline RoadFiles WriteRoadFiles(const std::filesystem::path& dir, const Page& page, const CMtStn& site) {
  DocFixture source;
  FillProject(source.doc, page, site);
  RoadFiles files;
  files.project = (dir / "Project.Zr7").string();
  EXPECT_TRUE(source.doc.OnSaveDocument(files.project));
  const std::filesystem::path edi = dir / "edi";
  std::filesystem::create_directories(edi);
  EXPECT_EQ(ExportEdiFiles(source.doc.Sites(), edi.string()), std::vector<std::string>{});
  for (const auto& entry : std::filesystem::directory_iterator(edi)) files.edi.push_back(entry.path().string());
  std::sort(files.edi.begin(), files.edi.end());
  return files;
}

// Multiplies the electric fields of a stack by a (their powers by a^2).
inline void ScaleElectric(CCrossPow& stack, double a) {
  for (int i : {ChannelSlot::Ex, ChannelSlot::Ey}) {
    for (int j = 0; j < stack.Size(); ++j) {
      if (j == ChannelSlot::Ex || j == ChannelSlot::Ey) {
        if (j >= i) stack.SetElement(i, j, stack.GetElement(i, j) * a * a);
      } else {
        stack.SetElement(i, j, stack.GetElement(i, j) * a);
      }
    }
  }
}

// Draws the document's page as the window would, into a recording context.
inline std::vector<DcRecord> DrawRecords(CZr7ProView& view, const DcRect& client) {
  RecordingDc dc;
  view.OnDraw(dc, client);
  return dc.Records();
}

// Another project in the document, as unlike the page's own as a survey gets
// and shown as a user works with it: its sites (named "OLD1" ...) stand far
// away on a line of another direction, reading ten times the resistivity,
// with noise tests of their own; the user drew a profile of his own on the
// map, zoomed and panned it, fixed the section's colour table and depth
// range, ran the static-shift correction, went to the last screen of the
// multi-site page and to the last site, and every page was drawn once.
inline void ShowEarlierProject(DocFixture& f, CZr7ProView& view, const Page& page, const CMtStn& site,
                               const std::filesystem::path& tsDir, const DcRect& client) {
  CZr7ProDoc& doc = f.doc;
  std::vector<CMtStn> sites = SurveySites(page, site);
  for (size_t k = 0; k < sites.size(); ++k) {
    CMtStn& s = sites[k];
    s.m_siteName = kEarlierName + std::to_string(k + 1);
    s.m_lat = -33.9 + 0.004 * static_cast<double>(k);
    s.m_lon = 18.4 + 0.006 * static_cast<double>(k);
    for (CMtFreq& r : s.m_freqs) {
      ScaleElectric(r.m_crossPow, std::sqrt(10.0));
      r.m_tensor.Zxy *= std::sqrt(10.0);
      r.m_tensor.Zyx *= std::sqrt(10.0);
    }
  }
  doc.Work().SetSites(sites);
  doc.OnSitesChanged();
  doc.Work().SetParTests({MakeParTest(std::string(kEarlierName) + "P")});
  CMtStn shorted = sites.front();
  shorted.m_siteName = std::string(kEarlierName) + "S";
  doc.Work().SetShortTests({shorted});
  doc.SetModifiedFlag();
  const auto draw = [&](DisplayMode mode) {
    doc.ShowMode(mode);
    (void)DrawRecords(view, client);
  };
  // Every page as the page case shows it, the page's own last.
  for (const Page& other : kPages) {
    if (other.survey != page.survey || other.mode == DisplayMode::StackEdit || other.mode == DisplayMode::TimeSeries ||
        other.mode == DisplayMode::StaticShiftRef) {
      continue;
    }
    doc.m_multiPlot.m_layout = other.layout;
    draw(other.mode);
  }
  if (sites.size() > 1) {
    // The map: a profile of the user's own across the survey, zoomed out a
    // little and panned east.
    draw(DisplayMode::SiteMap);
    const CSiteMapPlot& map = doc.m_siteMap;
    doc.SetUserProfile(map.m_xMin, map.m_yMax, map.m_xMax, map.m_yMin);
    doc.m_siteMap.m_zoom = 1.5;
    doc.m_siteMap.m_panEast = 0.3;
    (void)DrawRecords(view, client);
    // The section: the colours reversed and the depth range cut to its upper half.
    draw(DisplayMode::EmapSection);
    f.dialogs.imgColorScripts.push_back([](CSetImgColorDlg& d) {
      d.OnReverseColor();
      d.m_end = d.m_start + (d.m_end - d.m_start) / 2.0;
      return d.OnOK();
    });
    doc.Execute(Cmd::EmapDisplaySettings);
    EXPECT_TRUE(doc.m_imgPrm.m_tableFixed && doc.m_imgPrm.m_depthFixed);
    (void)DrawRecords(view, client);
  }
  if (sites.size() > 2) {
    f.dialogs.staticRefAnswers.push_back(StaticRefValues{0.5, 500.0, 2});
    doc.Execute(Cmd::StaticShiftCorrection);
    (void)DrawRecords(view, client);
  }
  // The last screen of the multi-site page, the last site.
  doc.m_multiPlot.m_layout = page.layout;
  draw(DisplayMode::MultiRho);
  for (size_t k = 0; k < sites.size(); ++k) doc.Execute(Cmd::NextStation);
  doc.SelectStn(static_cast<int32_t>(sites.size()) - 1);
  GoToPage(f, view, page, tsDir);
  (void)DrawRecords(view, client);
}

// Shows the page in f's document by the road: after the earlier project when
// earlier is set (ShowEarlierProject), else in the fresh document (where
// "Close" finds nothing to close). The
// project comes as the page case makes it (FillProject): after "Close" it is
// made anew, as processing makes it; the other roads bring it in from the
// files. Then the page is gone to as a user goes to it (GoToPage). The time
// series opened lies in tsDir, the same for every document that is compared.
inline void ShowPageByRoad(DocFixture& f, CZr7ProView& view, const Page& page, const CMtStn& site, Road road,
                           const RoadFiles& files, bool earlier, const std::filesystem::path& tsDir,
                           const DcRect& client) {
  CZr7ProDoc& doc = f.doc;
  doc.OnNewDocument();  // the program as it starts without a file
  if (earlier) ShowEarlierProject(f, view, page, site, tsDir, client);
  // "Save changes?" of a changed document: No.
  const auto dropChanges = [&] {
    if (doc.IsModified()) f.ui.answers.push_back(MsgResult::No);
  };
  switch (road) {
    case Road::AfterClose:
      dropChanges();
      doc.Execute(Cmd::Close);
      ASSERT_TRUE(doc.Sites().empty());
      FillProject(doc, page, site);
      break;
    case Road::AfterOpen:
      dropChanges();
      ASSERT_TRUE(doc.OpenDocumentFile(files.project));
      break;
    case Road::AfterImport:
      dropChanges();
      f.ui.openFiles.push_back(files.edi);
      doc.Execute(Cmd::ImportEdi);
      ASSERT_EQ(doc.Sites().size(), files.edi.size());
      break;
  }
  EXPECT_EQ(f.ui.unscripted, 0) << "a question the road did not expect";
  GoToPage(f, view, page, tsDir);
}

// The first difference of two drawings, record by record, as a message; ""
// when they are the same.
inline std::string DrawingDifference(const std::vector<DcRecord>& expected, const std::vector<DcRecord>& actual) {
  const auto same = [](const DcRecord& a, const DcRecord& b) {
    return a.op == b.op && a.device == b.device && a.text == b.text && a.format == b.format &&
           a.clipped == b.clipped && (!a.clipped || a.clip == b.clip) && a.pen == b.pen && a.brush == b.brush &&
           a.deviceFont == b.deviceFont && a.textColor == b.textColor && a.bkMode == b.bkMode && a.rop == b.rop &&
           a.imageSource == b.imageSource && a.imageSize == b.imageSize;
  };
  const auto describe = [](const DcRecord& r) {
    std::string text = "op " + std::to_string(static_cast<int>(r.op));
    if (!r.text.empty()) text += " \"" + r.text + "\"";
    if (!r.device.empty()) {
      text += " at (" + std::to_string(r.device[0].x) + "," + std::to_string(r.device[0].y) + ")";
    }
    return text;
  };
  const size_t n = std::min(expected.size(), actual.size());
  for (size_t i = 0; i < n; ++i) {
    if (!same(expected[i], actual[i])) {
      return "record " + std::to_string(i) + ": " + describe(actual[i]) + " where a fresh document draws " +
             describe(expected[i]);
    }
  }
  if (expected.size() != actual.size()) {
    return std::to_string(actual.size()) + " records where a fresh document draws " + std::to_string(expected.size());
  }
  return "";
}

// Every text of a drawing that names the earlier project, as a message.
inline std::string EarlierTexts(const std::vector<DcRecord>& records) {
  std::string found;
  for (const DcRecord& r : records) {
    if ((r.op == DcOp::TextOut || r.op == DcOp::DrawText) && r.text.find(kEarlierName) != std::string::npos) {
      found += "\"" + r.text + "\"\n";
    }
  }
  return found;
}

}  // namespace pagecases
