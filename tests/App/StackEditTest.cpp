// Stack editing end to end: a generated recording processed with its
// segments kept and saved to a project, opened, entered with Ctrl+click,
// edited with a right click and rubber bands, restacked on leaving, undone
// and redone bit for bit, saved and opened again; and a project whose
// segment sets do not match its sites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <random>

#include "App/core/CommandIds.h"
#include "ViewTestKit.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/StackPlot.h"
#include "support/SynthSite.h"

namespace {

namespace fs = std::filesystem;

// A recording of 10 s at 6 kHz over a layered earth, processed as "MT
// Process..." does but with the segments of its file group kept.
CMtStn ProcessedWithSegments(const fs::path& dir) {
  tsgen::MtSiteSpec spec;
  spec.model.rho = {100.0, 10.0, 300.0};
  spec.model.thickness = {300.0, 1000.0};
  spec.instrument = synth::FieldInstrument();
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "data", synth::FieldBox(6000, 6000, 10, 21), spec, dir / "cal");
  CMtStn site;
  std::mt19937 rng(5);
  EXPECT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice{1}, {.hasHz = true, .keepSegments = true, .rng = &rng}), "");
  return site;
}

const CFreqSegments* SetAt(const CMtStn& site, double freq) {
  for (const MtFileGroup& g : site.m_fileGroups)
    for (const CFreqSegments& s : g.segments)
      if (s.m_freq == freq) return &s;
  return nullptr;
}

const CMtFreq& RecordAt(const CMtStn& site, double freq) {
  const auto it = std::find_if(site.m_freqs.begin(), site.m_freqs.end(), [freq](const CMtFreq& r) { return r.m_freq == freq; });
  EXPECT_NE(it, site.m_freqs.end());
  return *it;
}

// Bit for bit: the stack, its weight, angle and flags, and the segment weights.
void ExpectSame(const CMtStn& a, const CMtStn& b, double freq, const char* what) {
  const CMtFreq& ra = RecordAt(a, freq);
  const CMtFreq& rb = RecordAt(b, freq);
  EXPECT_EQ(ra.m_crossPow.Matrix, rb.m_crossPow.Matrix) << what;
  EXPECT_EQ(ra.m_crossPow.Weight, rb.m_crossPow.Weight) << what;
  EXPECT_EQ(ra.m_angle, rb.m_angle) << what;
  EXPECT_EQ(ra.m_bRhoX, rb.m_bRhoX) << what;
  const CFreqSegments* sa = SetAt(a, freq);
  const CFreqSegments* sb = SetAt(b, freq);
  ASSERT_TRUE(sa && sb) << what;
  ASSERT_EQ(sa->m_segments.size(), sb->m_segments.size()) << what;
  for (size_t k = 0; k < sa->m_segments.size(); ++k) {
    EXPECT_EQ(sa->m_segments[k].Weight, sb->m_segments[k].Weight) << what << " segment " << k;
    EXPECT_EQ(sa->m_segments[k].Matrix, sb->m_segments[k].Matrix) << what << " segment " << k;
  }
}

DcPoint Pixel(const CPlotFrame& frame, int c, int i) {
  const PlotPoint& p = frame.m_curves.at(static_cast<size_t>(c)).at(static_cast<size_t>(i));
  DcPoint pt;
  EXPECT_TRUE(frame.WorldToScreen(p.x, p.y, pt));
  return pt;
}

TEST(StackEditing, FromAProjectThroughEditingUndoAndReopening) {
  zr7test::TempDir dir;
  const fs::path project = dir.path() / "stack.Zr7";
  {
    DocFixture maker;
    maker.doc.Work().SetSites({ProcessedWithSegments(dir.path())});
    // Processing keeps no segment list in the records: only the groups hold them.
    ASSERT_TRUE(maker.doc.OnSaveDocument(project.string()));
  }
  ViewFixture f;
  CZr7ProDoc& doc = f.doc;
  ASSERT_TRUE(doc.OnOpenDocument(project.string()));
  ASSERT_EQ(doc.Sites().size(), 1u);
  ASSERT_TRUE(doc.HasStackData());
  doc.UpdateAllViews();  // as after a command
  f.host.Draw();
  EXPECT_EQ(doc.m_statusHint, "Ctrl+Click Stk");
  const CMtStn original = doc.Sites()[0];

  // Ctrl+click on a resistivity point whose frequency has segments.
  const CPlotFrame& rho = doc.m_curvePlot.m_frames[CMtCurvePlot::kRho];
  int point = -1;
  for (size_t i = 0; i < rho.m_curves[0].size(); ++i) {
    const CFreqSegments* set = SetAt(original, rho.m_curves[0][i].x);
    if (set && set->m_segments.size() >= 6) {
      point = static_cast<int>(i);
      break;
    }
  }
  ASSERT_GE(point, 0);
  const double freq = rho.m_curves[0][static_cast<size_t>(point)].x;
  f.view.OnLButtonDown(kMkControl, Pixel(rho, 0, point));
  ASSERT_EQ(ToInt(doc.m_nDisplayMode), 200);
  EXPECT_TRUE(doc.m_bMouseEdit);
  EXPECT_EQ(doc.m_stackPlot.m_freq, freq);
  EXPECT_TRUE(rho.m_curves[0][static_cast<size_t>(point)].enabled);  // toggled twice
  f.host.Draw();
  EXPECT_EQ(doc.m_statusHint, DoubleToString(freq, 3, true) + " Hz");
  CStackPlot& page = doc.m_stackPlot;
  const size_t n = SetAt(original, freq)->m_segments.size();
  ASSERT_EQ(page.m_segMasks.size(), 1u);
  ASSERT_EQ(page.m_segMasks[0], std::vector<bool>(n, true));

  // A right click rejects segment 1.
  const CPlotFrame& prho = page.m_frames[CStackPlot::kRho];
  f.view.OnRButtonDown(0, Pixel(prho, 0, 1));
  EXPECT_FALSE(page.m_segMasks[0][1]);
  // A Ctrl+left band over the columns of segments 2 and 3 rejects them; a
  // Ctrl+right band over segment 3 keeps it again.
  const auto column = [&](int j) { return Pixel(prho, 0, j).x; };
  const int top = prho.m_rcPlot.top + 1;
  const int bottom = prho.m_rcPlot.bottom - 2;
  f.view.OnLButtonDown(kMkControl, {(column(1) + column(2)) / 2, top});
  EXPECT_TRUE(f.view.m_bDragging);
  f.view.OnMouseMove(0, {(column(3) + column(4)) / 2, bottom});
  f.view.OnLButtonUp(0, {(column(3) + column(4)) / 2, bottom});
  EXPECT_FALSE(f.view.m_bDragging);
  f.host.Draw();
  f.view.OnRButtonDown(kMkControl, {(column(2) + column(3)) / 2, top});
  f.view.OnMouseMove(0, {(column(3) + column(4)) / 2, bottom});
  f.view.OnRButtonUp(0, {(column(3) + column(4)) / 2, bottom});
  std::vector<bool> want(n, true);
  want[1] = want[2] = false;
  EXPECT_EQ(page.m_segMasks[0], want);

  // Leaving restacks: the record becomes the weighted mean of the kept
  // segments, turned from the measurement axes to the record's angle.
  f.view.OnKeyDown(Vk::Escape);
  EXPECT_EQ(ToInt(doc.m_nDisplayMode), 0);
  EXPECT_FALSE(doc.m_bMouseEdit);
  const CFreqSegments& loaded = *SetAt(original, freq);
  CCrossPow hand(loaded.m_segments[0].Size(), 0.0);
  double weight = 0.0;
  for (size_t k = 0; k < n; ++k) {
    if (!want[k]) continue;
    weight += loaded.m_segments[k].Weight;
    for (size_t i = 0; i < hand.Matrix.size(); ++i)
      for (size_t j = 0; j < hand.Matrix.size(); ++j) hand.Matrix[i][j] += loaded.m_segments[k].Weight * loaded.m_segments[k].Matrix[i][j];
  }
  for (auto& row : hand.Matrix)
    for (double& v : row) v /= weight;
  hand.Weight = weight;
  hand.Rotate(original.m_azimuth, RecordAt(original, freq).m_angle);
  const CMtFreq& edited = RecordAt(doc.Sites()[0], freq);
  EXPECT_NEAR(edited.m_crossPow.Weight, weight, 1e-9 * weight);
  const ImpRefType ref = original.m_impRefType;
  const double handRho = hand.CalcRhoXy(nullptr, ref, 1.0, freq);
  EXPECT_NEAR(edited.CalcRhoXy(nullptr, ref, 1.0) / handRho, 1.0, 1e-9);
  EXPECT_NE(edited.CalcRhoXy(nullptr, ref, 1.0), RecordAt(original, freq).CalcRhoXy(nullptr, ref, 1.0));
  for (size_t i = 0; i < hand.Matrix.size(); ++i)
    for (size_t j = 0; j < hand.Matrix.size(); ++j)
      EXPECT_NEAR(edited.m_crossPow.Matrix[i][j], hand.Matrix[i][j], 1e-9 * (std::abs(hand.Matrix[i][j]) + 1e-30));
  EXPECT_LT(SetAt(doc.Sites()[0], freq)->m_segments[1].Weight, 0.0);
  EXPECT_TRUE(doc.IsModified());
  f.host.Draw();
  EXPECT_EQ(doc.m_statusHint, "Ctrl+Click Stk");
  const CMtStn afterEdit = doc.Sites()[0];

  // Undo and redo, bit for bit.
  ASSERT_TRUE(doc.Execute(Cmd::UndoMtStack));
  ExpectSame(doc.Sites()[0], original, freq, "undone");
  ASSERT_TRUE(doc.Execute(Cmd::UndoMtStack));
  ExpectSame(doc.Sites()[0], afterEdit, freq, "redone");

  // Saved and opened again, the edit stays.
  const fs::path again = dir.path() / "edited.Zr7";
  ASSERT_TRUE(doc.OnSaveDocument(again.string()));
  DocFixture reader;
  ASSERT_TRUE(reader.doc.OnOpenDocument(again.string()));
  ExpectSame(reader.doc.Sites()[0], afterEdit, freq, "reopened");
}

TEST(StackEditing, AClickBesideTheCurvesKeepsTheUndoData) {
  zr7test::TempDir dir;
  ViewFixture f;
  CZr7ProDoc& doc = f.doc;
  doc.Work().SetSites({ProcessedWithSegments(dir.path())});
  f.host.Draw();
  const CPlotFrame& rho = doc.m_curvePlot.m_frames[CMtCurvePlot::kRho];
  f.view.OnRButtonDown(kMkControl, Pixel(rho, 0, 3));
  ASSERT_EQ(ToInt(doc.m_nDisplayMode), 200);
  f.view.OnSwitchDisplay();
  ASSERT_EQ(ToInt(doc.m_nDisplayMode), 0);
  const double freq = doc.m_stackPlot.m_freq;
  const size_t saved = doc.m_stackPlot.m_savedSegs.size();
  // Outside the frames the frequency is 0: nothing loads, nothing changes.
  f.view.OnLButtonDown(kMkControl, {2, 2});
  EXPECT_EQ(ToInt(doc.m_nDisplayMode), 0);
  EXPECT_EQ(doc.m_stackPlot.m_freq, freq);
  EXPECT_EQ(doc.m_stackPlot.m_savedSegs.size(), saved);
  EXPECT_TRUE(doc.IsCurStnStkLoaded());
}

// Every way out of the stack page ends stack editing as Escape does: the
// frequency restacked from the kept segments, the edit flag off, the boxes in
// step. Each case enters the page on the same point of the same site,
// rejects the same two segments and leaves its own way.
TEST(StackEditing, EveryWayOutRestacksAsEscapeDoes) {
  zr7test::TempDir dir;
  const CMtStn processed = ProcessedWithSegments(dir.path());
  const std::string tsFile = processed.m_fileGroups.at(0).local.m_path;
  struct Way {
    const char* name;
    std::function<void(ViewFixture&)> leave;
    int modeAfter;
    // The site as left: in the list, or where the way put it.
    std::function<const CMtStn&(ViewFixture&)> site = [](ViewFixture& f) -> const CMtStn& { return f.doc.Sites().at(0); };
  };
  const fs::path saved = dir.path() / "left.Zr7";
  CMtStn reopened;
  // A save from the stack page: the page is left first, then the file holds
  // the edits and the site curves' display mode.
  const auto savedSite = [&saved, &reopened](ViewFixture& f) {
    DocFixture reader;
    ASSERT_TRUE(reader.doc.OnOpenDocument(saved.string()));
    ASSERT_EQ(reader.doc.Sites().size(), 1u);
    EXPECT_EQ(ToInt(reader.doc.m_nDisplayMode), 0);
    EXPECT_FALSE(f.doc.IsModified());
    reopened = reader.doc.Sites()[0];
  };
  const Way ways[] = {
      {"Escape", [](ViewFixture& f) { f.view.OnKeyDown(Vk::Escape); }, 0},
      {"Switch Display", [](ViewFixture& f) { f.view.OnSwitchDisplay(); }, 0},
      {"plot-type box: Impedance Curves", [](ViewFixture& f) { f.doc.OnSelChangePlotType(0); }, 0},
      {"plot-type box: Site Location Map", [](ViewFixture& f) { f.doc.OnSelChangePlotType(9); }, 9},
      {"plot-type box: Time Series", [](ViewFixture& f) { f.doc.OnSelChangePlotType(10); }, 10},
      {"Open Time Series File...",
       [&tsFile](ViewFixture& f) {
         f.ui.openFiles.push_back({tsFile});
         f.view.OnOpenTsFile();
       },
       10},
      {"Spline Filter Static Shift Correction...", [](ViewFixture& f) { f.doc.Execute(Cmd::StaticShiftCorrection); },
       100},
      {"Re-Processing... (the undo copy)",
       [&dir](ViewFixture& f) {
         f.dialogs.prcesScripts.push_back([&dir](CMtPrcesDlg& dlg) {
           dlg.m_calFolder = (dir.path() / "cal").string();
           return dlg.OnOK();
         });
         f.doc.Execute(Cmd::ReProcess);
       },
       0, [](ViewFixture& f) -> const CMtStn& { return f.doc.UndoStn(); }},
      {"Save (the saved project)",
       [&saved, &savedSite](ViewFixture& f) {
         f.ui.saveFiles.push_back(saved.string());  // the document has no file yet
         f.doc.Execute(Cmd::FileSave);
         savedSite(f);
       },
       0, [&reopened](ViewFixture&) -> const CMtStn& { return reopened; }},
      {"Save into the project's own file (the saved project)",
       [&saved, &savedSite](ViewFixture& f) {
         ASSERT_TRUE(f.doc.OnSaveDocument(saved.string()));  // saved before the edits
         f.doc.SetModifiedFlag();  // as the edits left it
         f.doc.Execute(Cmd::FileSave);
         savedSite(f);
       },
       0, [&reopened](ViewFixture&) -> const CMtStn& { return reopened; }},
      {"Save As (the saved project)",
       [&saved, &savedSite](ViewFixture& f) {
         f.ui.saveFiles.push_back(saved.string());
         f.doc.Execute(Cmd::FileSaveAs);
         savedSite(f);
       },
       0, [&reopened](ViewFixture&) -> const CMtStn& { return reopened; }},
      {"Close, saving the changes (the saved project)",
       [&saved, &reopened](ViewFixture& f) {
         f.ui.answers.push_back(MsgResult::Yes);
         f.ui.saveFiles.push_back(saved.string());
         f.doc.Execute(Cmd::Close);
         DocFixture reader;
         ASSERT_TRUE(reader.doc.OnOpenDocument(saved.string()));
         ASSERT_EQ(reader.doc.Sites().size(), 1u);
         reopened = reader.doc.Sites()[0];
       },
       0, [&reopened](ViewFixture&) -> const CMtStn& { return reopened; }},
  };
  std::optional<CMtStn> escaped;
  double freq = 0.0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ViewFixture f;
    CZr7ProDoc& doc = f.doc;
    doc.Work().SetSites({processed});
    f.host.Draw();
    const CPlotFrame& rho = doc.m_curvePlot.m_frames[CMtCurvePlot::kRho];
    int point = -1;
    for (size_t i = 0; i < rho.m_curves[0].size() && point < 0; ++i) {
      const CFreqSegments* set = SetAt(processed, rho.m_curves[0][i].x);
      if (set && set->m_segments.size() >= 6) point = static_cast<int>(i);
    }
    ASSERT_GE(point, 0);
    freq = rho.m_curves[0][static_cast<size_t>(point)].x;
    f.view.OnLButtonDown(kMkControl, Pixel(rho, 0, point));
    ASSERT_EQ(ToInt(doc.m_nDisplayMode), 200);
    f.host.Draw();
    const CPlotFrame& prho = doc.m_stackPlot.m_frames[CStackPlot::kRho];
    EXPECT_FALSE(doc.IsModified());
    f.view.OnRButtonDown(0, Pixel(prho, 0, 1));
    f.view.OnRButtonDown(0, Pixel(prho, 0, 2));
    ASSERT_FALSE(doc.m_stackPlot.m_segMasks[0][1]);
    ASSERT_FALSE(doc.m_stackPlot.m_segMasks[0][2]);
    // The rejections change the project at once (the title shows it).
    EXPECT_TRUE(doc.IsModified());

    way.leave(f);
    EXPECT_EQ(ToInt(doc.m_nDisplayMode), way.modeAfter);
    EXPECT_FALSE(doc.m_bMouseEdit);
    const CMtStn& left = way.site(f);
    // The record now holds the stack of the kept segments, not the robust
    // stack processing made.
    EXPECT_NE(RecordAt(left, freq).m_crossPow.Matrix, RecordAt(processed, freq).m_crossPow.Matrix);
    if (!escaped) {
      escaped = left;
    } else {
      ExpectSame(left, *escaped, freq, way.name);
    }
  }
}

// Entering the stack page and leaving it without changing a segment leaves
// the site and the project as they were; the plot-type box names the page
// while it is up.
TEST(StackEditing, LeavingWithoutAnEditChangesNothing) {
  zr7test::TempDir dir;
  const CMtStn processed = ProcessedWithSegments(dir.path());
  ViewFixture f;
  CZr7ProDoc& doc = f.doc;
  doc.Work().SetSites({processed});
  f.host.Draw();
  const CPlotFrame& rho = doc.m_curvePlot.m_frames[CMtCurvePlot::kRho];
  int point = -1;
  for (size_t i = 0; i < rho.m_curves[0].size() && point < 0; ++i) {
    const CFreqSegments* set = SetAt(processed, rho.m_curves[0][i].x);
    if (set && set->m_segments.size() >= 6) point = static_cast<int>(i);
  }
  ASSERT_GE(point, 0);
  const double freq = rho.m_curves[0][static_cast<size_t>(point)].x;
  for (const bool toggledBack : {false, true}) {
    SCOPED_TRACE(toggledBack ? "a segment rejected and kept again" : "nothing clicked");
    f.view.OnLButtonDown(kMkControl, Pixel(rho, 0, point));
    ASSERT_EQ(ToInt(doc.m_nDisplayMode), 200);
    ASSERT_FALSE(f.listener.syncs.empty());
    EXPECT_EQ(f.listener.syncs.back().plotType, -1);
    EXPECT_EQ(f.listener.syncs.back().plotTypeName, "Stack Editing");
    if (toggledBack) {
      f.host.Draw();
      const CPlotFrame& prho = doc.m_stackPlot.m_frames[CStackPlot::kRho];
      f.view.OnRButtonDown(0, Pixel(prho, 0, 1));
      ASSERT_FALSE(doc.m_stackPlot.m_segMasks[0][1]);
      f.view.OnRButtonDown(0, Pixel(prho, 0, 1));
      ASSERT_TRUE(doc.m_stackPlot.m_segMasks[0][1]);
      doc.SetModifiedFlag(false);  // the click changed it; the project is as it was
    }
    f.view.OnKeyDown(Vk::Escape);
    ASSERT_EQ(ToInt(doc.m_nDisplayMode), 0);
    EXPECT_FALSE(doc.IsModified());
    ExpectSame(doc.Sites()[0], processed, freq, "left");
    EXPECT_EQ(f.listener.syncs.back().plotType, 0);
    EXPECT_EQ(f.listener.syncs.back().plotTypeName, "");
  }
}

// A site turned from its original axes asks before stack editing turns it
// back, No the default (Return): No leaves the site as the user turned it
// and opens no editing; Yes turns it and opens the stack page.
TEST(StackEditing, ARotatedSiteIsTurnedBackOnlyOnYes) {
  zr7test::TempDir dir;
  CMtStn processed = ProcessedWithSegments(dir.path());
  processed.RotateImp(RotateType::FixStrike, 30.0);
  ViewFixture f;
  CZr7ProDoc& doc = f.doc;
  doc.Work().SetSites({processed});
  doc.SetModifiedFlag(false);
  f.host.Draw();
  const CPlotFrame& rho = doc.m_curvePlot.m_frames[CMtCurvePlot::kRho];
  int point = -1;
  for (size_t i = 0; i < rho.m_curves[0].size() && point < 0; ++i) {
    const CFreqSegments* set = SetAt(processed, rho.m_curves[0][i].x);
    if (set && set->m_segments.size() >= 6) point = static_cast<int>(i);
  }
  ASSERT_GE(point, 0);
  const std::string question = "Impedance is not in original axis. Do you like rotate it for stack editing?";

  f.ui.answers = {MsgResult::No};
  f.view.OnLButtonDown(kMkControl, Pixel(rho, 0, point));
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, question);
  EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(f.ui.messages[0].defaultButton, MsgResult::No);
  EXPECT_EQ(ToInt(doc.m_nDisplayMode), 0);
  EXPECT_EQ(doc.Sites()[0].m_rotateType, RotateType::FixStrike);
  EXPECT_FALSE(doc.IsModified());

  f.ui.answers = {MsgResult::Yes};
  f.view.OnLButtonDown(kMkControl, Pixel(rho, 0, point));
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[1].text, question);
  EXPECT_EQ(doc.Sites()[0].m_rotateType, RotateType::OrigAxis);
  EXPECT_EQ(ToInt(doc.m_nDisplayMode), 200);
  EXPECT_TRUE(doc.IsModified());
}

TEST(StackEditing, ModeTwoHundredWithoutStacksIsAnEmptyPageThatIgnoresInput) {
  ViewFixture f;
  CZr7ProDoc& doc = f.doc;
  doc.Work().SetSites({MakeSite("A", 45.0, 7.0, 3)});
  doc.m_nDisplayMode = DisplayMode{200};
  doc.m_bMouseEdit = true;
  f.host.Draw();
  EXPECT_TRUE(f.host.page.Records().empty());
  EXPECT_EQ(doc.m_statusHint, "");
  f.view.OnRButtonDown(0, {400, 300});
  f.view.OnLButtonDown(kMkControl, {400, 300});
  EXPECT_FALSE(f.view.m_bDragging);
  f.view.OnToggleEnable();
  doc.Execute(Cmd::NextStation);
  f.view.OnKeyDown(Vk::Escape);
  EXPECT_EQ(ToInt(doc.m_nDisplayMode), 0);
  // A site without segment sets offers no stack editing.
  f.host.Draw();
  EXPECT_EQ(doc.m_statusHint, "");
  doc.m_bMouseEdit = false;
  f.view.OnLButtonDown(kMkControl, {400, 300});
  EXPECT_EQ(ToInt(doc.m_nDisplayMode), 0);
}

// A kept segment's weight is one processing gives (half a window per
// window): an exponent byte flipped in the saved project (0.5 read as 2^479
// = 1.56e144 or 2^783 = 5.1e235, or 149.5 read as 2^96 times itself: each
// a weight that would rule any restack) sets the segment aside on opening,
// with one warning, and a restack of the frequency gives what the
// segments left give. Every other weight processing wrote opens as saved.
TEST(StackEditing, AFlippedWeightInAProjectIsSetAsideOnOpening) {
  zr7test::TempDir dir;
  const CMtStn processed = ProcessedWithSegments(dir.path());
  ASSERT_EQ(processed.m_fileGroups.size(), 1u);
  // A set holding two segments of one window (0.5) and one of more.
  const CFreqSegments* target = nullptr;
  std::vector<size_t> halves, larger;
  for (const CFreqSegments& set : processed.m_fileGroups[0].segments) {
    halves.clear();
    larger.clear();
    for (size_t k = 0; k < set.m_segments.size(); ++k) {
      if (set.m_segments[k].Weight == 0.5) halves.push_back(k);
      if (set.m_segments[k].Weight >= 2.0) larger.push_back(k);
    }
    if (halves.size() >= 2 && !larger.empty()) {
      target = &set;
      break;
    }
  }
  ASSERT_NE(target, nullptr);
  const double freq = target->m_freq;
  const fs::path project = dir.path() / "kept.Zr7";
  {
    DocFixture maker;
    maker.doc.Work().SetSites({processed});
    ASSERT_TRUE(maker.doc.OnSaveDocument(project.string()));
  }
  std::string bytes = zr7test::ReadFileBytes(project).value_or("");
  // The set in the file: its segment count, dimension 7 and frequency, then
  // each segment's weight and 49 entries.
  std::string head(16, '\0');
  const auto count = static_cast<int32_t>(target->m_segments.size());
  const int32_t dimension = 7;
  std::memcpy(head.data(), &count, 4);
  std::memcpy(head.data() + 4, &dimension, 4);
  std::memcpy(head.data() + 8, &freq, 8);
  const size_t at = bytes.find(head);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find(head, at + 1), std::string::npos);
  const auto weightAt = [&](size_t k) { return at + 16 + k * (8 + 49 * 8); };
  const auto weight = [&](size_t k) {
    double w = 0.0;
    std::memcpy(&w, bytes.data() + weightAt(k), 8);
    return w;
  };
  ASSERT_EQ(weight(halves[0]), 0.5);
  bytes[weightAt(halves[0]) + 7] ^= 0x62;
  bytes[weightAt(halves[1]) + 7] ^= 0x4F;
  bytes[weightAt(larger[0]) + 7] ^= 0x06;
  EXPECT_EQ(weight(halves[0]), std::ldexp(1.0, 479));
  EXPECT_EQ(weight(halves[1]), std::ldexp(1.0, 783));
  EXPECT_EQ(weight(larger[0]), target->m_segments[larger[0]].Weight * std::ldexp(1.0, 96));
  ASSERT_TRUE(zr7test::WriteFileBytes(project, bytes));

  DocFixture f;
  ASSERT_TRUE(f.doc.OnOpenDocument(project.string()));
  ASSERT_EQ(f.doc.Sites().size(), 1u);
  const CMtStn& read = f.doc.Sites()[0];
  // The warning, then the open's own note of the data it shows.
  std::vector<std::string> texts;
  for (const auto& m : f.ui.messages) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Segments of this project that no cross-power matrix can be (the file may be damaged) were set "
                       "aside; the rest of each site is kept, and so is its result until it is stacked again:\n" +
                       read.GetStnName(0) + ": 3 damaged segments set aside (at " + DoubleToSciString(freq, 4, 0) +
                       " Hz)",
                   "You are opening Zr7 Data!"}));
  // The rest as processing wrote it.
  CMtStn sound = processed;
  for (CFreqSegments& set : sound.m_fileGroups[0].segments) {
    if (set.m_freq != freq) continue;
    std::vector<CCrossPow> left;
    for (size_t k = 0; k < set.m_segments.size(); ++k)
      if (k != halves[0] && k != halves[1] && k != larger[0]) left.push_back(set.m_segments[k]);
    set.m_segments.assign(left.begin(), left.end());
  }
  ASSERT_EQ(read.m_fileGroups.size(), 1u);
  ASSERT_EQ(read.m_fileGroups[0].segments.size(), sound.m_fileGroups[0].segments.size());
  for (size_t i = 0; i < sound.m_fileGroups[0].segments.size(); ++i) {
    const auto& a = read.m_fileGroups[0].segments[i].m_segments;
    const auto& b = sound.m_fileGroups[0].segments[i].m_segments;
    ASSERT_EQ(a.size(), b.size()) << i;
    for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].Weight, b[k].Weight) << i << " " << k;
  }
  // A restack gives what the sound segments give.
  CMtStn restacked = read;
  const CMtFreq r = restacked.MakeFreqFromStacks(freq, {});
  const CMtFreq want = sound.MakeFreqFromStacks(freq, {});
  ASSERT_TRUE(r.m_bRhoX && want.m_bRhoX);
  EXPECT_EQ(r.m_crossPow.Weight, want.m_crossPow.Weight);
  const double rho = want.CalcRhoXy(nullptr, sound.m_impRefType, 1.0);
  EXPECT_NEAR(r.CalcRhoXy(nullptr, restacked.m_impRefType, 1.0), rho, 1e-12 * rho);
}

TEST(StackEditing, AProjectWithSetsThatDoNotMatchItsSitesDropsThemAndSaysSo) {
  zr7test::TempDir dir;
  const fs::path project = dir.path() / "bad.Zr7";
  {
    DocFixture maker;
    CMtStn site = MakeSite("Odd", 45.0, 7.0, 3);
    MtFileGroup group;
    group.local.m_path = "/data/Odd/g.TS";
    CFreqSegments set{33.0, {}};  // no record at 33 Hz
    set.m_segments.push_back(CCrossPow(7, 1.0));
    group.segments = {set};
    site.m_fileGroups = {group};
    maker.doc.Work().SetSites({site, MakeSite("Fine", 45.1, 7.0, 3)});
    ASSERT_TRUE(maker.doc.OnSaveDocument(project.string()));
  }
  DocFixture f;
  ASSERT_TRUE(f.doc.OnOpenDocument(project.string()));
  ASSERT_EQ(f.doc.Sites().size(), 2u);
  const auto odd = std::find_if(f.doc.Sites().begin(), f.doc.Sites().end(),
                                [](const CMtStn& s) { return s.m_siteName == "Odd"; });
  ASSERT_NE(odd, f.doc.Sites().end());
  ASSERT_EQ(odd->m_fileGroups.size(), 1u);
  EXPECT_TRUE(odd->m_fileGroups[0].segments.empty());
  EXPECT_EQ(odd->m_freqs.size(), 3u);
  const bool told = std::any_of(f.ui.messages.begin(), f.ui.messages.end(), [](const auto& m) {
    return m.text.find("segment stacks") != std::string::npos && m.text.find("Odd") != std::string::npos &&
           m.text.find("Fine") == std::string::npos;
  });
  EXPECT_TRUE(told);
}

}  // namespace
