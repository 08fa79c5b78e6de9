// Stack editing from the program's own results, the whole road in the real
// window on the offscreen platform: generated TS files in the download
// folder processed with "Keep segments for stack editing" checked, a
// Ctrl+click on a curve point, a segment rejected, Escape, the curve point
// changed; the project saved and opened again with its segment sets; the
// choice remembered for the next run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProDoc.h"
#include "App/ui/MainFrame.h"
#include "App/ui/MtPrcesDlgWidget.h"
#include "App/ui/ViewWidget.h"
#include "App/ui/Zr7ProApp.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/StackPlot.h"
#include "platform/qt/QtCommandBinder.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"
#include "support/SynthSite.h"

namespace {

namespace fs = std::filesystem;

QPoint PixelOf(const CPlotFrame& frame, int curve, int i) {
  const PlotPoint& p = frame.m_curves.at(static_cast<size_t>(curve)).at(static_cast<size_t>(i));
  DcPoint pt;
  EXPECT_TRUE(frame.WorldToScreen(p.x, p.y, pt));
  return {pt.x, pt.y};
}

const CFreqSegments* SetAt(const CMtStn& site, double freq) {
  for (const MtFileGroup& g : site.m_fileGroups)
    for (const CFreqSegments& s : g.segments)
      if (s.m_freq == freq) return &s;
  return nullptr;
}

const CMtFreq* RecordAt(const CMtStn& site, double freq) {
  const auto it = std::find_if(site.m_freqs.begin(), site.m_freqs.end(), [freq](const CMtFreq& r) { return r.m_freq == freq; });
  return it == site.m_freqs.end() ? nullptr : &*it;
}

TEST(StackEditRoad, FromTheProcessingDialogToAReopenedProject) {
  TestApp();
  zr7test::TempDir dir;
  const AppFolders folders = ProgramFoldersIn(dir.path());
  const fs::path settings = folders.settings;
  const fs::path data = dir / "data";
  // The download folder holds one box's 20 s at 6 kHz over a layered earth,
  // its coils' files in the calibration folder the program finds in its
  // settings.
  std::ofstream(settings / "DataFolder.txt") << data.string();
  tsgen::MtSiteSpec spec;
  spec.model.rho = {100.0, 10.0, 300.0};
  spec.model.thickness = {300.0, 1000.0};
  spec.instrument = synth::FieldInstrument();
  synth::WriteBox(data, synth::FieldBox(6000, 6000, 20, 21), spec, settings / "Cal");

  CZr7ProApp program(folders);
  ASSERT_TRUE(program.InitInstance({QStringLiteral("zr7pro")}));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  CZr7ProDoc& doc = program.Document();

  // "Process All Data in Download Folder...": the dialog opens with the
  // folder's file; the user checks "Keep segments for stack editing", OK.
  bool keptOff = true;
  {
    ModalDriver driver([&](QWidget* modal) {
      auto* dialog = dynamic_cast<MtPrcesDlgWidget*>(modal);
      if (!dialog || !dialog->OkButton()->isEnabled()) return false;
      keptOff = !dialog->KeepSegmentsBox()->isChecked();
      QTest::mouseClick(dialog->KeepSegmentsBox(), Qt::LeftButton);
      dialog->OkButton()->click();
      return true;
    });
    program.Frame().Binder().Execute(Cmd::ProcessDownloadFolder);
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_TRUE(keptOff);  // off the first time
  ASSERT_EQ(doc.Sites().size(), 1u);
  ASSERT_TRUE(doc.HasStackData());
  ASSERT_EQ(ToInt(doc.m_nDisplayMode), 0);

  // Ctrl+click on a resistivity point whose frequency holds segments.
  ViewWidget* view = program.Frame().View();
  view->UpdateBuffer();
  const CPlotFrame& rho = doc.m_curvePlot.m_frames[CMtCurvePlot::kRho];
  int point = -1;
  for (size_t i = 0; i < rho.m_curves.at(0).size() && point < 0; ++i) {
    const CFreqSegments* set = SetAt(doc.Sites()[0], rho.m_curves[0][i].x);
    if (set && set->m_segments.size() >= 6) point = static_cast<int>(i);
  }
  ASSERT_GE(point, 0);
  const double freq = rho.m_curves[0][static_cast<size_t>(point)].x;
  const double rhoBefore = rho.m_curves[0][static_cast<size_t>(point)].y;
  QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, PixelOf(rho, 0, point));
  ASSERT_EQ(ToInt(doc.m_nDisplayMode), 200);
  EXPECT_EQ(doc.m_stackPlot.m_freq, freq);

  // A right click on segment 1 rejects it; Escape leaves.
  view->UpdateBuffer();
  const CPlotFrame& segments = doc.m_stackPlot.m_frames[CStackPlot::kRho];
  QTest::mouseClick(view, Qt::RightButton, {}, PixelOf(segments, 0, 1));
  ASSERT_FALSE(doc.m_stackPlot.m_segMasks.at(0).at(1));
  QTest::keyClick(view, Qt::Key_Escape);
  ASSERT_EQ(ToInt(doc.m_nDisplayMode), 0);

  // The curve point is the restacked one.
  view->UpdateBuffer();
  const double rhoAfter = rho.m_curves.at(0).at(static_cast<size_t>(point)).y;
  EXPECT_EQ(rho.m_curves[0][static_cast<size_t>(point)].x, freq);
  EXPECT_NE(rhoAfter, rhoBefore);
  const CMtFreq* edited = RecordAt(doc.Sites()[0], freq);
  ASSERT_NE(edited, nullptr);
  EXPECT_NEAR(rhoAfter / edited->CalcRhoXy(nullptr, doc.Sites()[0].m_impRefType, 1.0), 1.0, 1e-12);
  EXPECT_LT(SetAt(doc.Sites()[0], freq)->m_segments[1].Weight, 0.0);

  // Saved and opened again: the segment sets are there, the rejection too.
  const fs::path project = dir / "survey.Zr7";
  ASSERT_TRUE(doc.OnSaveDocument(project.string()));
  {
    DocFixture reader;
    ASSERT_TRUE(reader.doc.OnOpenDocument(project.string()));
    ASSERT_EQ(reader.doc.Sites().size(), 1u);
    EXPECT_TRUE(reader.doc.HasStackData());
    const CFreqSegments* set = SetAt(reader.doc.Sites()[0], freq);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->m_segments.size(), SetAt(doc.Sites()[0], freq)->m_segments.size());
    for (size_t k = 0; k < set->m_segments.size(); ++k) EXPECT_EQ(set->m_segments[k].Weight < 0.0, k == 1) << k;
    EXPECT_EQ(RecordAt(reader.doc.Sites()[0], freq)->m_crossPow.Matrix, edited->m_crossPow.Matrix);
  }

  // Once more, and saved with Ctrl+S while the stack page is up: the
  // rejection marks the window's title at once, and the save leaves the
  // page as Escape does, so that the file holds the rejection and the site
  // curves' display mode.
  QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, PixelOf(rho, 0, point));
  ASSERT_EQ(ToInt(doc.m_nDisplayMode), 200);
  EXPECT_FALSE(program.Frame().isWindowModified());
  view->UpdateBuffer();
  QTest::mouseClick(view, Qt::RightButton, {}, PixelOf(segments, 0, 2));
  ASSERT_FALSE(doc.m_stackPlot.m_segMasks.at(0).at(2));
  EXPECT_TRUE(program.Frame().isWindowModified());
  program.Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program.Frame()));
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(ToInt(doc.m_nDisplayMode), 0);
  EXPECT_FALSE(program.Frame().isWindowModified());
  {
    DocFixture reader;
    ASSERT_TRUE(reader.doc.OnOpenDocument(project.string()));
    EXPECT_EQ(ToInt(reader.doc.m_nDisplayMode), 0);
    const CFreqSegments* set = SetAt(reader.doc.Sites()[0], freq);
    ASSERT_NE(set, nullptr);
    for (size_t k = 0; k < set->m_segments.size(); ++k) EXPECT_EQ(set->m_segments[k].Weight < 0.0, k == 1 || k == 2) << k;
  }

  // The choice is remembered: in the settings file and in the next dialog.
  EXPECT_TRUE(QSettings(QString::fromStdString((settings / "Zr7Pro.ini").string()), QSettings::IniFormat)
                  .value(QStringLiteral("Processing/KeepSegments"))
                  .toBool());
  bool keptOn = false;
  {
    ModalDriver driver([&](QWidget* modal) {
      auto* dialog = dynamic_cast<MtPrcesDlgWidget*>(modal);
      if (!dialog) return false;
      keptOn = dialog->KeepSegmentsBox()->isChecked();
      dialog->reject();
      return true;
    });
    program.Frame().Binder().Execute(Cmd::ReProcess);
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_TRUE(keptOn);
}

}  // namespace
